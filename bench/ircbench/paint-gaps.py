#!/usr/bin/env python3
"""Reads the repaint log that MORVA writes when MORVA_PAINT_LOG names a file, and says how the flooded view
kept painting: the repaints during the flood, the longest gap between two of them, and what they took.

usage: bench/ircbench/paint-gaps.py LOG [--since MONOTONIC_S] [--click FILE]
The flooded view is the one whose lines grew the most. The flood runs from its first repaint showing more than 100
new lines to its first repaint showing its last line. --since (the flood's start on the same clock) counts the wait
for that first repaint as a gap too.
"""
import argparse
import collections
import statistics
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("log")
    ap.add_argument("--since", type=float, default=0.0, help="ignore repaints before this monotonic time (s)")
    ap.add_argument("--click", help="a file holding the monotonic time (s) of a click on another tab "
                    "(bench/ircbench/morva-click.sh): reports how long the other view took to be painted")
    args = ap.parse_args()
    paints = collections.defaultdict(list)
    with open(args.log) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 4:
                continue
            t, view, seq, cost = int(parts[0]), parts[1], int(parts[2]), int(parts[3])
            if t >= args.since * 1e6:
                paints[view].append((t, seq, cost))
    if not paints:
        sys.exit("no repaints in the log")
    view, rows = max(paints.items(), key=lambda kv: kv[1][-1][1] - kv[1][0][1])
    last = rows[-1][1]
    start = next((i for i in range(1, len(rows)) if rows[i][1] - rows[i - 1][1] > 100), None)
    if start is None:
        sys.exit("no flood in the log")
    end = next(i for i in range(start, len(rows)) if rows[i][1] == last)
    window = rows[start : end + 1]
    if args.since:
        window.insert(0, (int(args.since * 1e6), 0, 0))
    gaps = [(b[0] - a[0]) / 1000 for a, b in zip(window, window[1:])] or [0.0]
    costs = [r[2] / 1000 for r in rows[start : end + 1]]
    span = (window[-1][0] - window[0][0]) / 1e6
    print(
        f"view {view}: {end + 1 - start} repaints in {span:.3f} s ({rows[start - 1][1]} -> {last} lines), "
        f"longest gap {max(gaps):.1f} ms, median gap {statistics.median(gaps):.1f} ms, "
        f"repaint median {statistics.median(costs):.2f} ms, max {max(costs):.2f} ms, "
        f"share {sum(costs) / 1000 / max(span, 1e-6) * 100:.0f} %"
    )
    if args.click:
        with open(args.click) as f:
            click = float(f.read()) * 1e6
        other = min((r[0] for v, rs in paints.items() if v != view for r in rs if r[0] >= click), default=None)
        during = rows[start][0] <= click <= rows[end][0]
        where = "during the flood" if during else "outside the flood"
        if other is None:
            print(f"click {where}: no other view was painted after it")
        else:
            print(f"click {where}: the other view painted {(other - click) / 1000:.1f} ms after it")


if __name__ == "__main__":
    main()
