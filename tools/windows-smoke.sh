#!/usr/bin/env bash
# The Windows program under wine, as a user would meet it: MORVA.exe from the portable folder, in a throw-away wine
# prefix on an Xvfb display of its own, with a profile written into wine's registry (a typed host 127.0.0.1 on a
# free port, connect at start, logs on). It registers on a local ngircd and joins; a second party on the Linux side
# (ircprobe) speaks and the line reaches MORVA's log and a popup; a line typed into MORVA reaches the second party;
# MORVA closes and leaves ign.txt, Aliases.txt and its geometry in the registry. A screenshot goes to
# build/windows/wine-main.png. Exits non-zero at the first check that fails.
#
#   tools/windows-smoke.sh [portable folder]      (default: build/windows/MORVA)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
portable=$(cd "${1:-build/windows/MORVA}" && pwd)
[ -f "$portable/MORVA.exe" ] || { echo "no MORVA.exe in $portable (tools/windows-build.sh makes it)" >&2; exit 1; }
[ -f "$portable/translations/qtbase_ru.qm" ] || { echo "no Qt translations beside MORVA.exe in $portable" >&2; exit 1; }

# The second party runs on the Linux side.
if [ ! -x build/release/tools/ircprobe ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_WERROR=ON >/dev/null
    ninja -C build/release ircprobe >/dev/null
fi

work=$(mktemp -d /tmp/morva-wine-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; [ -f "$work/state.txt" ] && sed 's/^/  state: /' "$work/state.txt" >&2; exit 1; }
# Waits (at most $1 seconds) until the command in the other arguments succeeds.
until_ok() {
    local limit=$1
    shift
    for ((i = 0; i < limit * 5; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/ngircd.conf" <<CONF
[Global]
Name = irc.dawnhall.test
Info = MORVA wine smoke test
Listen = 127.0.0.1
Ports = $port
MotdPhrase = Welcome
PidFile = $work/ngircd.pid
[Limits]
MaxConnectionsIP = 0
[Options]
PAM = no
DNS = no
Ident = no
Syslog = no
CONF
/usr/sbin/ngircd -n -f "$work/ngircd.conf" >"$work/ngircd.log" 2>&1 &
pids+=($!)

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_ok 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
wineboot --init >/dev/null 2>&1 </dev/null
echo "wine prefix ready in $(($(date +%s) - start)) s"
# A portable install: the folder sits on the Windows side, where the program may write beside itself.
cp -r "$portable" "$WINEPREFIX/drive_c/MORVA"
key='HKCU\Software\PelmarSoftware\MORVA'
for kv in Server=-1 Host=127.0.0.1 Port=$port Nick=winuser Id=winuser AutoConnect=-1 Logs=-1 AJoin=#Dawnhall; do
    wine reg add "$key" /v "${kv%%=*}" /t REG_SZ /d "${kv#*=}" /f >/dev/null 2>&1 </dev/null
done

MORVA_STATE_FILE="Z:${work//\//\\}\\state.txt" wine "C:\\MORVA\\MORVA.exe" >"$work/morva.log" 2>&1 </dev/null &
pids+=($!)
until_ok 120 grep -q $'^nicks #DAWNHALL\t.*winuser' "$work/state.txt" || fail "MORVA did not join #Dawnhall"
echo "MORVA.exe registered and joined"

mkfifo "$work/probe.in"
build/release/tools/ircprobe --host 127.0.0.1 --port "$port" --nick linuxuser <"$work/probe.in" >"$work/probe.out" 2>&1 &
pids+=($!)
exec 3>"$work/probe.in"
until_ok 10 grep -q $'^OnStateChange\tRegistered' "$work/probe.out" || fail "the second party did not register"
printf 'JOIN #Dawnhall\n' >&3
until_ok 10 grep -q $'^nicks #DAWNHALL\t.*linuxuser' "$work/state.txt" || fail "MORVA did not see the second party join"

# Away from the channel's tab, a message there raises a popup; the log has the line.
printf '/SendPrivmsg\t#Dawnhall\thello from linux\n' >&3
until_ok 10 grep -q '^popup #Dawnhall' "$work/state.txt" || fail "no popup for the message"
log=$(find "$WINEPREFIX/drive_c/users" -name '*.log' -path '*Logs*' 2>/dev/null | grep -i dawnhall | head -1)
[ -n "$log" ] && until_ok 10 grep -q 'hello from linux' "$log" || fail "the message is not in the channel's log"
echo "the second party's message reached the window, its log and a popup"

# Typed into the channel's input line, a line reaches the second party.
read -r tx ty < <(sed -n 's/^place tab:#DAWNHALL \([0-9-]*\) \([0-9-]*\)$/\1 \2/p' "$work/state.txt")
xdotool mousemove "$tx" "$ty" click 1
read -r ix iy < <(sed -n 's/^place input \([0-9-]*\) \([0-9-]*\)$/\1 \2/p' "$work/state.txt")
xdotool mousemove "$ix" "$iy" click 1
sleep 1
xdotool type --delay 100 "hello from wine"
xdotool key Return
until_ok 15 grep -q 'hello from wine' "$work/probe.out" || fail "the typed line did not reach the second party"
echo "a typed line reached the second party"

mkdir -p build/windows
import -window root build/windows/wine-main.png

# Closing writes the lists beside the program and the geometry into the registry. wine's taskkill asks the
# program's windows to close, as the desktop's close button does.
wine taskkill /im MORVA.exe >/dev/null 2>&1 </dev/null || true
until_ok 30 test -f "$WINEPREFIX/drive_c/MORVA/ign.txt" || fail "no ign.txt beside MORVA.exe"
[ -f "$WINEPREFIX/drive_c/MORVA/Aliases.txt" ] || fail "no Aliases.txt beside MORVA.exe"
until_ok 20 sh -c "wine reg query '$key' /v psw 2>/dev/null </dev/null | grep -q psw" || fail "no geometry in the registry"
echo "closed: ign.txt, Aliases.txt and the geometry written"
echo "smoke test passed"
