#!/usr/bin/env bash
# Clicks the first tab (the system window) of a MORVA started by morva.sh DELAY seconds from now, in the background,
# and writes the monotonic time of the click (seconds, as CLOCK_MONOTONIC) to DIR/click. With the flooded tab in view
# and a DELAY that falls inside the flood, bench/ircbench/paint-gaps.py LOG --click DIR/click says how long the
# window took to show the other tab. usage: bench/ircbench/morva-click.sh DIR DELAY
set -euo pipefail
dir=$1
delay=$2
line=$(grep -m1 "^place tab:" "$dir/state")
read -r _ _ x y <<<"$line"
(
    sleep "$delay"
    xdotool mousemove "$x" "$y"
    python3 -c 'import time; print(time.monotonic())' >"$dir/click.tmp"
    xdotool click 1
    mv "$dir/click.tmp" "$dir/click"
) >/dev/null 2>&1 </dev/null &
