#!/usr/bin/env python3
"""A scripted IRC server for the scale benchmark: one or more networks, each its own listener on a free 127.0.0.1
port, each taking one client.

Per network: registers the client (CAP LS answered with multi-prefix only, then 001 to 005 with PREFIX and
CHANTYPES, 251 to 255, a short MOTD, 376); answers every channel of a JOIN (one channel or a comma list) with the JOIN echo,
353 lines of --members members (about 3 % with @, 12 % with +; plus the client's own nick) and 366; once the
network has answered --channels joins it sends "PING :joined". Answers PING with PONG, WHO with 315, MODE of a
channel with 324, NAMES with 366, and ignores the rest.

It writes what happened as JSON lines on stdout, each with the monotonic clock (CLOCK_MONOTONIC, seconds, as the
client's paint log and time.monotonic()):
  {"ev": "listen", "net": 0, "port": 40123}        once per network, all before anything else
  {"ev": "ready"}                                    every listener is open
  {"ev": "accept", "net": 0, "t": ...}
  {"ev": "join", "net": 0, "t": ...}                 the network's first JOIN received
  {"ev": "last366", "net": 0, "t": ..., "channels": 50}   when the network's last 366 was handed to the socket
  {"ev": "pong", "net": 0, "t": ..., "token": "joined"}
  {"ev": "closed", "net": 0, "t": ...}
  {"ev": "flood", "net": 1, "lines": 12345, "t": ...}   lines flooded so far: every second while it floods,
                                                     on "stats" and at the end
Commands on stdin, one a line: "tick NET MS" (a server NOTICE to the client every MS milliseconds on that network:
it is shown in the window in view, so the view keeps repainting), "tick off", "flood NET RATE" (RATE PRIVMSG lines a
second from members, round-robin over the network's channels, once it has joined them all; "flood NET 0" stops),
"stats", "quit". End of stdin or --timeout ends it too (with --no-stdin only --timeout or a signal).

usage: bench/scale/scaleserver.py [--networks N] [--channels 50] [--members 200] [--timeout 600]
       [--flood NET:RATE] [--events FILE] [--no-stdin] [--trace]
"""

import argparse
import json
import random
import socket
import sys
import threading
import time

HOST = "127.0.0.1"
SRV = "scale.server"
MAX_LINE = 400  # bytes of one 353 line with its CR LF, as ircbench's names reply

_out_lock = threading.Lock()
_out = sys.stdout


def emit(**kv):
    with _out_lock:
        _out.write(json.dumps(kv) + "\n")
        _out.flush()


def parse(line):
    """-> (command upper, [params]); tags and prefix dropped."""
    if line.startswith("@"):
        line = line.split(" ", 1)[1] if " " in line else ""
    if line.startswith(":"):
        line = line.split(" ", 1)[1] if " " in line else ""
    trailing = None
    if " :" in line:
        line, trailing = line.split(" :", 1)
    parts = line.split()
    if trailing is not None:
        parts.append(trailing)
    if not parts:
        return "", []
    return parts[0].upper(), parts[1:]


def make_pool(n, seed):
    """n distinct nicks with their prefixes, the people of one network."""
    rng = random.Random(seed)
    first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    rest = first + "0123456789_-"
    seen, pool = set(), []
    while len(pool) < n:
        nick = rng.choice(first) + "".join(rng.choice(rest) for _ in range(rng.randint(3, 11)))
        if nick.lower() in seen or nick.lower().startswith("scale"):
            continue
        seen.add(nick.lower())
        pool.append(nick)
    return pool


def names_reply(nick, channel, members):
    head = ":%s 353 %s = %s :" % (SRV, nick, channel)
    lines, cur, size = [], [], len(head) + 2
    for e in [nick] + members:
        add = len(e) + (1 if cur else 0)
        if cur and size + add > MAX_LINE:
            lines.append(head + " ".join(cur) + "\r\n")
            cur, size, add = [], len(head) + 2, len(e)
        cur.append(e)
        size += add
    if cur:
        lines.append(head + " ".join(cur) + "\r\n")
    return "".join(lines).encode(), (":%s 366 %s %s :End of /NAMES list.\r\n" % (SRV, nick, channel)).encode()


class Network:
    """One listener and its one client. The reader thread answers the client; the ticker and the flood write from
    their own threads under the same lock."""

    def __init__(self, index, args):
        self.i, self.a = index, args
        self.rng = random.Random(1000 + index)
        self.pool = make_pool(max(args.members * 4, 1000), 7 + index)
        self.lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.lsock.bind((HOST, 0))
        self.lsock.listen(1)
        self.port = self.lsock.getsockname()[1]
        self.sock = None
        self.lock = threading.Lock()
        self.nick = self.user = None
        self.cap_open = self.registered = False
        self.joined = []  # channels answered, in order
        self.seen = set()
        self.tick_ms = 0
        self.flood_rate = 0
        self.flooded = 0
        self.closed = threading.Event()

    def send(self, data):
        with self.lock:
            if self.sock is None:
                return
            try:
                self.sock.sendall(data)
            except OSError:
                self.closed.set()

    def line(self, text):
        self.send((text + "\r\n").encode())

    def num(self, code, text):
        self.line(":%s %s %s %s" % (SRV, code, self.nick or "*", text))

    def serve(self):
        self.lsock.settimeout(0.5)
        while not stopping.is_set():
            try:
                sock, _ = self.lsock.accept()
                break
            except socket.timeout:
                continue
            except OSError:
                return
        else:
            return
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock = sock
        emit(ev="accept", net=self.i, t=time.monotonic())
        threading.Thread(target=self.ticker, daemon=True).start()
        threading.Thread(target=self.flooder, daemon=True).start()
        buf = b""
        try:
            while not stopping.is_set():
                data = sock.recv(65536)
                if not data:
                    break
                buf += data
                *lines, buf = buf.split(b"\n")
                for raw in lines:
                    self.handle(raw.rstrip(b"\r").decode("utf-8", "replace"))
        except OSError:
            pass
        self.closed.set()
        emit(ev="closed", net=self.i, t=time.monotonic())

    def register(self):
        if self.registered or not self.nick or not self.user or self.cap_open:
            return
        self.registered = True
        n = self.nick
        burst = [
            "001 %s :Welcome to scale network %d %s!%s@127.0.0.1" % (n, self.i + 1, n, self.user),
            "002 %s :Your host is %s, running version scale-1" % (n, SRV),
            "003 %s :This server was created for a benchmark" % n,
            "004 %s %s scale-1 iowsx biklmnopstv bklov" % (n, SRV),
            "005 %s CHANTYPES=# PREFIX=(ov)@+ CHANMODES=b,k,l,imnpst CASEMAPPING=ascii NETWORK=scale%d NICKLEN=30 "
            "CHANNELLEN=50 MODES=4 :are supported by this server" % (n, self.i + 1),
            # The program joins its channels at 255, as the client it follows did; others wait for 376.
            "251 %s :There are %d users and 0 invisible on 1 servers" % (n, len(self.pool) + 1),
            "252 %s 1 :operator(s) online" % n,
            "253 %s 0 :unknown connection(s)" % n,
            "254 %s %d :channels formed" % (n, self.a.channels),
            "255 %s :I have %d clients and 0 servers" % (n, len(self.pool) + 1),
            "375 %s :- %s Message of the Day -" % (n, SRV),
            "372 %s :- scale benchmark" % n,
            "376 %s :End of /MOTD command." % n,
        ]
        self.send("".join(":%s %s\r\n" % (SRV, l) for l in burst).encode())

    def join(self, channel):
        key = channel.lower()
        if key in self.seen:
            return
        if not self.joined:
            emit(ev="join", net=self.i, t=time.monotonic())
        self.seen.add(key)
        members = []
        for nick in self.rng.sample(self.pool, self.a.members):
            r = self.rng.random()
            members.append(("@" if r < 0.03 else "+" if r < 0.15 else "") + nick)
        names, end = names_reply(self.nick, channel, members)
        self.send((":%s!%s@127.0.0.1 JOIN :%s\r\n" % (self.nick, self.user, channel)).encode() + names)
        self.send(end)
        self.joined.append(channel)
        if len(self.joined) == self.a.channels:
            emit(ev="last366", net=self.i, t=time.monotonic(), channels=len(self.joined))
            self.line("PING :joined")

    def handle(self, line):
        if self.a.trace:
            emit(ev="recv", net=self.i, line=line[:200])
        cmd, p = parse(line)
        if cmd == "PING":
            self.line(":%s PONG %s :%s" % (SRV, SRV, p[-1] if p else ""))
        elif cmd == "PONG":
            emit(ev="pong", net=self.i, t=time.monotonic(), token=p[-1] if p else "")
        elif cmd == "CAP":
            sub = p[0].upper() if p else ""
            if sub == "LS":
                self.cap_open = not self.registered
                self.line(":%s CAP %s LS :multi-prefix" % (SRV, self.nick or "*"))
            elif sub == "REQ":
                req = (p[-1] if len(p) > 1 else "").split()
                ok = all(c.lstrip("-") == "multi-prefix" for c in req)
                self.line(":%s CAP %s %s :%s" % (SRV, self.nick or "*", "ACK" if ok else "NAK", " ".join(req)))
            elif sub == "END":
                self.cap_open = False
                self.register()
        elif cmd == "NICK" and p:
            self.nick = p[0]
            self.register()
        elif cmd == "USER" and p:
            self.user = p[0]
            self.register()
        elif cmd == "JOIN" and p and self.registered:
            for ch in p[0].split(","):
                if ch.startswith("#"):
                    self.join(ch)
        elif cmd == "MODE" and p and p[0].startswith("#"):
            if len(p) == 1:
                self.num("324", "%s +nt" % p[0])
            elif p[1].lstrip("+") == "b":
                self.num("368", "%s :End of channel ban list" % p[0])
        elif cmd == "WHO":
            self.num("315", "%s :End of /WHO list." % (p[0] if p else "*"))
        elif cmd == "NAMES" and p:
            self.num("366", "%s :End of /NAMES list." % p[0])

    def ticker(self):
        n = 0
        while not self.closed.is_set() and not stopping.is_set():
            ms = self.tick_ms
            if ms <= 0:
                time.sleep(0.05)
                continue
            if self.registered:
                n += 1
                self.line(":%s NOTICE %s :tick %d" % (SRV, self.nick, n))
            time.sleep(ms / 1000)

    def flooder(self):
        texts = ["line %d of the busy network: lorem ipsum dolor sit amet, consectetur adipiscing elit %s" % (i, "x" * i)
                 for i in range(16)]
        k, start, rate, next_report = 0, 0.0, 0, 0.0
        while not self.closed.is_set() and not stopping.is_set():
            if self.flood_rate != rate or start == 0.0:
                rate, start, base = self.flood_rate, time.monotonic(), k
            if rate <= 0 or len(self.joined) < self.a.channels:
                start = 0.0
                time.sleep(0.05)
                continue
            # The lines owed since the rate was set, at most a second's worth in one write.
            owed = min(int((time.monotonic() - start) * rate) - (k - base), rate)
            if owed > 0:
                chunk = []
                for _ in range(owed):
                    who = self.pool[k % len(self.pool)]
                    chan = self.joined[k % len(self.joined)]
                    chunk.append(":%s!~u@h.example PRIVMSG %s :%s\r\n" % (who, chan, texts[k % len(texts)]))
                    k += 1
                self.send("".join(chunk).encode())
                self.flooded += owed
            now = time.monotonic()
            if now >= next_report:
                emit(ev="flood", net=self.i, lines=self.flooded, t=now)
                next_report = now + 1.0
            time.sleep(0.01)


stopping = threading.Event()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--networks", type=int, default=1)
    ap.add_argument("--channels", type=int, default=50, help="joins a network answers before its PING :joined")
    ap.add_argument("--members", type=int, default=200, help="members of each channel besides the client")
    ap.add_argument("--timeout", type=float, default=600.0, help="seconds before it ends on its own")
    ap.add_argument("--trace", action="store_true", help="every line received, as a \"recv\" event")
    ap.add_argument("--flood", action="append", default=[], metavar="NET:RATE",
                    help="as the command \"flood NET RATE\" at the start")
    ap.add_argument("--events", help="write the events to this file instead of stdout")
    ap.add_argument("--no-stdin", action="store_true", help="read no commands: run until --timeout or a signal")
    args = ap.parse_args()
    global _out
    if args.events:
        _out = open(args.events, "a")
    if not (1 <= args.networks <= 100 and 1 <= args.channels <= 1000 and 1 <= args.members <= 10000):
        ap.error("networks 1..100, channels 1..1000, members 1..10000")
    nets = [Network(i, args) for i in range(args.networks)]
    for n in nets:
        emit(ev="listen", net=n.i, port=n.port)
    for item in args.flood:
        net, _, rate = item.partition(":")
        nets[int(net)].flood_rate = int(rate)
    for n in nets:
        threading.Thread(target=n.serve, daemon=True).start()
    emit(ev="ready")

    def commands():
        for raw in sys.stdin:
            w = raw.split()
            try:
                if w[:1] == ["tick"] and len(w) == 2 and w[1] == "off":
                    for n in nets:
                        n.tick_ms = 0
                elif w[:1] == ["tick"] and len(w) == 3:
                    nets[int(w[1])].tick_ms = int(w[2])
                elif w[:1] == ["flood"] and len(w) == 3:
                    nets[int(w[1])].flood_rate = int(w[2])
                elif w[:1] == ["stats"]:
                    for n in nets:
                        emit(ev="flood", net=n.i, lines=n.flooded)
                elif w[:1] == ["quit"]:
                    break
            except (ValueError, IndexError):
                emit(ev="bad-command", line=raw.strip())
        stopping.set()

    if not args.no_stdin:
        threading.Thread(target=commands, daemon=True).start()
    stopping.wait(args.timeout)
    stopping.set()
    for n in nets:
        emit(ev="flood", net=n.i, lines=n.flooded)
        for s in (n.sock, n.lsock):
            try:
                if s:
                    s.close()
            except OSError:
                pass


if __name__ == "__main__":
    main()
