#!/usr/bin/env python3
"""The scale benchmark: the real MORVA with N networks of C auto-join channels of M members each, every network
its own loopback server (bench/scale/scaleserver.py), on an Xvfb display of its own.

Each round starts the program twice on a fresh profile:
  1. The join. With MORVA_STATE_FILE and MORVA_PAINT_LOG set, and a server notice every --tick-ms on the first
     network (shown in the window in view, so that the view keeps repainting while the joins come in), it waits
     until the state file lists every channel with its M + 1 members, and reports
       fill_ms       from the last 366 any server sent to the state file that first showed every list full (an
                     upper bound: the state file is rewritten at most every 100 ms, more seldom when a look is
                     costly)
       pong_ms       from the last 366 to the last answer to the "PING :joined" each server sends after its last
                     366 (the program has handled every line of the joins, nick lists included)
       join_span_ms  from the first JOIN any server received to the full state file
       paint_gap_ms  the longest pause between two repaints of a text view from the first JOIN to the full state
                     file (the first repaint after it included), and the number of repaints
       rss_mib, hwm_mib   VmRSS and VmHWM once every list is full
  2. The idle. Without the state file and the paint log (the state file looks ten times a second: a test's
     observer, not the program), it waits for every server's answer to "PING :joined", lets --settle seconds pass,
     then reads /proc for --idle seconds with no traffic at all:
       idle_cpu_pct  utime + stime of the whole process over the idle time, in % of one core
       wakeups_s     voluntary context switches a second, all threads (each is a sleep that ended), and the threads
                     that woke most
       idle_rss_mib  VmRSS at the start of the idle time
One JSON line per round on stdout (and appended to --out), then medians with min and max.

usage: bench/scale/run.py [--networks 10] [--channels 50] [--members 200] [--rounds 3] [--idle 60]
       [--display :18] [--bin build/release/app/MORVA] [--out FILE] [--keep]
The profile: the networks as the network store keeps them (Networks/Order, Networks/<id>/Server1, Join1..,
AutoConnect ...) and the first of them again as the flat keys of the single connection, as saveNetworks writes
them; a program with one connection joins the first network only.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CLK_TCK = os.sysconf("SC_CLK_TCK")
CHANNEL = re.compile(r"#n\d+c\d+", re.IGNORECASE)


def ini_text(value):
    return '"' + str(value).replace("\\", "\\\\").replace('"', '\\"') + '"'


def channel_name(net, k):
    return "#n%dc%d" % (net + 1, k + 1)


def write_profile(cfg_dir, ports, channels, nick):
    """MORVA.conf as QSettings' INI format keeps it: the key "Networks/1/Server1" is "1\\Server1" in [Networks]."""
    first = ",".join(channel_name(0, k) for k in range(channels))
    general = [
        "[General]",
        "Server=-1",
        "Host=127.0.0.1",
        "Port=%d" % ports[0],
        "Nick=" + nick,
        "RName=scale",
        "Id=scale",
        "AJoin=" + ini_text(first),
        "AutoConnect=-1",
        "Logs=0",
        "psl=0",
        "pst=0",
        "psw=1280",
        "psh=800",
    ]
    nets = ["[Networks]", "Order=" + ini_text(",".join(str(i + 1) for i in range(len(ports))))]
    for i, port in enumerate(ports):
        g = "%d\\" % (i + 1)
        nets += [
            g + "Name=" + ini_text("scale%d" % (i + 1)),
            g + "Server1=" + ini_text("127.0.0.1 %d" % port),
            g + "Nick=" + nick,
            g + "AltNick=" + nick + "_",
            g + "Ident=scale",
            g + "RealName=scale",
            g + "Encoding=UTF-8",
            g + "AutoConnect=-1",
            g + "Reconnect=0",
        ]
        nets += [g + "Join%d=%s" % (k + 1, ini_text(channel_name(i, k))) for k in range(channels)]
    os.makedirs(cfg_dir + "/PelmarSoftware", exist_ok=True)
    with open(cfg_dir + "/PelmarSoftware/MORVA.conf", "w") as f:
        f.write("\n".join(general + [""] + nets) + "\n")


class Server:
    """bench/scale/scaleserver.py as a child: its events in a queue, commands on its stdin."""

    def __init__(self, networks, channels, members, timeout):
        self.p = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "scaleserver.py"), "--networks", str(networks), "--channels",
             str(channels), "--members", str(members), "--timeout", str(timeout)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.events = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        self.ports = {}
        if not self.wait(lambda: any(e["ev"] == "ready" for e in self.events), 10):
            raise RuntimeError("the scale server did not start")
        for e in self.events:
            if e["ev"] == "listen":
                self.ports[e["net"]] = e["port"]

    def _read(self):
        for line in self.p.stdout:
            try:
                e = json.loads(line)
            except ValueError:
                continue
            with self.cond:
                self.events.append(e)
                self.cond.notify_all()

    def wait(self, pred, timeout):
        end = time.monotonic() + timeout
        with self.cond:
            while not pred():
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(min(left, 0.5))
        return True

    def of(self, ev, **match):
        with self.cond:
            return [e for e in self.events if e["ev"] == ev and all(e.get(k) == v for k, v in match.items())]

    def command(self, text):
        try:
            self.p.stdin.write(text + "\n")
            self.p.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def stop(self):
        self.command("quit")
        try:
            self.p.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait(timeout=5)


class Display:
    """Xvfb on the display given, without GLX (MORVA never uses OpenGL)."""

    def __init__(self, name):
        self.name = name
        number = name.lstrip(":")
        sock = "/tmp/.X11-unix/X" + number
        if os.path.exists("/tmp/.X%s-lock" % number):
            raise RuntimeError("display %s is in use (/tmp/.X%s-lock)" % (name, number))
        self.p = subprocess.Popen(["Xvfb", name, "-nolisten", "tcp", "-extension", "GLX", "-screen", "0",
                                   "1280x800x24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(sock) or self.p.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.exists(sock):
            self.stop()
            raise RuntimeError("Xvfb did not start on " + name)

    def stop(self):
        if self.p.poll() is None:
            self.p.terminate()
            try:
                self.p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait(timeout=5)


def start_client(args, work, observe):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("MORVA_", "XDG_", "QT_", "DISPLAY"))}
    env.update(HOME=work, XDG_CONFIG_HOME=work + "/cfg", XDG_DATA_HOME=work + "/data", XDG_RUNTIME_DIR=work + "/run",
               DISPLAY=args.display, DBUS_SESSION_BUS_ADDRESS="disabled:")
    if observe:
        env.update(MORVA_STATE_FILE=work + "/state", MORVA_PAINT_LOG=work + "/paint.log")
    log = open(work + "/client.log", "wb")
    p = subprocess.Popen([args.bin], cwd=work + "/cwd", env=env, stdin=subprocess.DEVNULL, stdout=log,
                         stderr=subprocess.STDOUT, start_new_session=True)
    log.close()
    return p


def stop_client(p):
    for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        if p.poll() is not None:
            return
        try:
            p.send_signal(sig)
            p.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            continue
        except ProcessLookupError:
            return


def make_work():
    work = tempfile.mkdtemp(prefix="morva-scale-")
    for sub in ("cfg", "data", "run", "cwd"):
        os.makedirs(os.path.join(work, sub), mode=0o700, exist_ok=True)
    return work


def read_status(pid):
    out = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                k, _, v = line.partition(":")
                out[k] = v.split()[0] if v.split() else ""
    except OSError:
        pass
    return out


def cpu_s(pid):
    """utime + stime of the whole process (all its threads), seconds."""
    with open("/proc/%d/stat" % pid) as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def threads(pid):
    """{tid: (name, voluntary, nonvoluntary switches)} of every thread."""
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        st = read_status_path("/proc/%d/task/%s/status" % (pid, tid))
        if st:
            out[tid] = (st.get("Name", "?"), int(st.get("voluntary_ctxt_switches", 0)),
                        int(st.get("nonvoluntary_ctxt_switches", 0)))
    return out


def read_status_path(path):
    out = {}
    try:
        with open(path) as f:
            for line in f:
                k, _, v = line.partition(":")
                out[k] = v.strip()
    except OSError:
        return None
    return out


def state_counts(path):
    """{lower-case channel: nick count} from the state file's "nicks" lines."""
    counts = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("nicks "):
                    name, _, rest = line[6:].rstrip("\n").partition("\t")
                    # The channel's own name, whatever names its network beside it.
                    m = CHANNEL.search(name)
                    if m:
                        counts[m.group(0).lower()] = rest.count("\t") + 1 if rest else 0
    except OSError:
        pass
    return counts


def paint_gaps(path, start, end):
    """(longest gap ms, repaints) between start and end (monotonic s), the first repaint after end included."""
    times = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4:
                    times.append(int(parts[0]) / 1e6)
    except OSError:
        return None, 0
    times.sort()
    inside = [t for t in times if start < t < end]
    after = next((t for t in times if t >= end), end)
    points = [start] + inside + [after]
    return round(max(b - a for a, b in zip(points, points[1:])) * 1000, 1), len(inside)


def join_phase(args, result):
    work = make_work()
    server = Server(args.networks, args.channels, args.members, args.timeout + 30)
    client = None
    try:
        ports = [server.ports[i] for i in range(args.networks)]
        write_profile(work + "/cfg", ports, args.channels, "scale")
        # Every network ticks: a network's notice goes to the window in view when that window is its own.
        for i in range(args.networks):
            server.command("tick %d %d" % (i, args.tick_ms))
        client = start_client(args, work, observe=True)
        want = {channel_name(i, k).lower() for i in range(args.networks) for k in range(args.channels)}
        offset = time.time() - time.monotonic()
        deadline = time.monotonic() + args.timeout
        last_mtime, full_at, seen = None, None, 0
        while time.monotonic() < deadline and client.poll() is None:
            try:
                mtime = os.stat(work + "/state").st_mtime_ns
            except OSError:
                mtime = None
            if mtime is not None and mtime != last_mtime:
                last_mtime = mtime
                counts = state_counts(work + "/state")
                seen = sum(1 for c in want if counts.get(c, 0) >= args.members + 1)
                if seen == len(want):
                    full_at = mtime / 1e9 - offset
                    break
            time.sleep(0.02)
        result["channels_full"] = seen
        result["channels_wanted"] = len(want)
        st = read_status(client.pid) if client.poll() is None else {}
        server.command("tick off")
        last366 = server.of("last366")
        joins = server.of("join")
        pongs = server.of("pong", token="joined")
        result["networks_joined"] = len(last366)
        if full_at is None:
            result["error"] = "not every list full after %d s: %d of %d" % (args.timeout, seen, len(want))
            return
        if "VmRSS" in st:
            result["rss_mib"] = round(int(st["VmRSS"]) / 1024, 1)
            result["hwm_mib"] = round(int(st["VmHWM"]) / 1024, 1)
        t366 = max(e["t"] for e in last366)
        result["fill_ms"] = round((full_at - t366) * 1000, 1)
        if len(pongs) == args.networks:
            result["pong_ms"] = round((max(e["t"] for e in pongs) - t366) * 1000, 1)
        first_join = min(e["t"] for e in joins)
        result["join_span_ms"] = round((full_at - first_join) * 1000, 1)
        time.sleep(0.3)  # the repaint after the end, for the last gap
        result["paint_gap_ms"], result["repaints"] = paint_gaps(work + "/paint.log", first_join, full_at)
    finally:
        if client:
            stop_client(client)
        server.stop()
        if args.keep:
            result["join_dir"] = work
        else:
            shutil.rmtree(work, ignore_errors=True)


def idle_phase(args, result):
    work = make_work()
    server = Server(args.networks, args.channels, args.members, args.timeout + args.idle + args.settle + 30)
    client = None
    try:
        ports = [server.ports[i] for i in range(args.networks)]
        write_profile(work + "/cfg", ports, args.channels, "scale")
        client = start_client(args, work, observe=False)
        joined = server.wait(lambda: len({e["net"] for e in server.events
                                          if e["ev"] == "pong" and e.get("token") == "joined"}) == args.networks,
                             args.timeout)
        if not joined:
            result["idle_error"] = "not every network answered its PING after the joins"
            # A program with one connection joins only the first network; the idle figure still stands for what
            # it did join.
            if not server.of("pong", token="joined"):
                return
        result["idle_networks"] = len({e["net"] for e in server.of("pong", token="joined")})
        time.sleep(args.settle)
        if client.poll() is not None:
            result["idle_error"] = "the program ended"
            return
        pid = client.pid
        result["idle_rss_mib"] = round(int(read_status(pid).get("VmRSS", 0)) / 1024, 1)
        c0, th0, x0, t0 = cpu_s(pid), threads(pid), cpu_s(args.xvfb_pid), time.monotonic()
        time.sleep(args.idle)
        c1, th1, x1, t1 = cpu_s(pid), threads(pid), cpu_s(args.xvfb_pid), time.monotonic()
        span = t1 - t0
        result["idle_s"] = round(span, 1)
        result["idle_cpu_pct"] = round((c1 - c0) / span * 100, 3)
        result["xvfb_idle_cpu_pct"] = round((x1 - x0) / span * 100, 3)
        per = []
        for tid, (name, vol, nonvol) in th1.items():
            v0, n0 = th0.get(tid, (name, 0, 0))[1:]
            per.append((vol - v0, nonvol - n0, name, tid))
        per.sort(reverse=True)
        result["wakeups_s"] = round(sum(p[0] for p in per) / span, 2)
        result["involuntary_s"] = round(sum(p[1] for p in per) / span, 2)
        result["threads"] = len(per)
        result["woke_most"] = ["%s/%s %.2f/s" % (name, tid, vol / span) for vol, _, name, tid in per[:4] if vol]
    finally:
        if client:
            stop_client(client)
        server.stop()
        if args.keep:
            result["idle_dir"] = work
        else:
            shutil.rmtree(work, ignore_errors=True)


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            names = [l.split(":", 1)[1].strip() for l in f if l.startswith("model name")]
        return "%s, %d CPUs" % (names[0], len(names)) if names else "?"
    except OSError:
        return "?"


def summary(rows, key):
    vals = [r[key] for r in rows if isinstance(r.get(key), (int, float))]
    if not vals:
        return "-"
    return "%s (%s-%s)" % (round(statistics.median(vals), 2), min(vals), max(vals))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--networks", type=int, default=10)
    ap.add_argument("--channels", type=int, default=50)
    ap.add_argument("--members", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=60.0, help="seconds of idle measured (0: no idle phase)")
    ap.add_argument("--settle", type=float, default=5.0, help="seconds between the last join and the idle time")
    ap.add_argument("--tick-ms", type=int, default=10, help="every network's server notice during the join")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds a join phase may take")
    ap.add_argument("--display", default=":18")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build/release/app/MORVA"))
    ap.add_argument("--out", help="append each round's JSON line here too")
    ap.add_argument("--keep", action="store_true", help="keep the profiles, state files and paint logs")
    args = ap.parse_args()
    if not (1 <= args.networks <= 100 and 1 <= args.rounds <= 50 and 0 <= args.idle <= 3600):
        ap.error("networks 1..100, rounds 1..50, idle 0..3600")
    if not os.access(args.bin, os.X_OK):
        ap.error("no program at " + args.bin)
    display = Display(args.display)
    args.xvfb_pid = display.p.pid
    rows = []
    try:
        for r in range(args.rounds):
            res = {"round": r + 1, "networks": args.networks, "channels": args.channels, "members": args.members}
            try:
                join_phase(args, res)
                if args.idle > 0:
                    idle_phase(args, res)
            except (RuntimeError, OSError) as e:
                res["error"] = str(e)
            res["load1"] = round(os.getloadavg()[0], 2)
            line = json.dumps(res)
            print(line, flush=True)
            if args.out:
                with open(args.out, "a") as f:
                    f.write(line + "\n")
            rows.append(res)
    finally:
        display.stop()
    print("%s; %d networks x %d channels x %d members, %d rounds: median (min-max)"
          % (cpu_model(), args.networks, args.channels, args.members, len(rows)))
    for key in ("fill_ms", "pong_ms", "join_span_ms", "paint_gap_ms", "repaints", "rss_mib", "hwm_mib",
                "idle_rss_mib", "idle_cpu_pct", "wakeups_s", "xvfb_idle_cpu_pct"):
        print("  %-18s %s" % (key, summary(rows, key)))
    return 1 if any("error" in r for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
