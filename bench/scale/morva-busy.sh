#!/usr/bin/env bash
# Runs MORVA under the flood benchmark of ../shared/ircbench with a second network connected and busy: the harness's
# server is the first network (the bench channel, as bench/ircbench/morva.sh sets it up), and a server of
# bench/scale/scaleserver.py started here is the second, with CHANNELS auto-join channels of 200 members into which
# it writes RATE lines a second (round-robin, none of them in view) from the moment they are all joined until the
# harness ends the run. The second server's events (its joins, and every second the lines it has written) go to
# DIR/busy.events (keep it with ircbench's --keep-dir).
# usage: bench/scale/morva-busy.sh PORT DIR [CHANNEL]
#        env: MORVA_BIN (default build/release/app/MORVA), BUSY_RATE (default 1000), BUSY_CHANNELS (default 50),
#        XVFB_SCREEN (default 1280x800x24)
# A program with one connection joins the first network only: the second then stays idle (busy.events shows no
# accept), and the figures are those of one network.
set -euo pipefail
port=$1
dir=$2
chan=${3:-#bench}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${MORVA_BIN:-$root/build/release/app/MORVA}
rate=${BUSY_RATE:-1000}
channels=${BUSY_CHANNELS:-50}
mkdir -p "$dir/cfg/PelmarSoftware" "$dir/data" "$dir/run"
chmod 700 "$dir/run"

# The harness ends the run by killing this process group, the busy server with it; its own time-out bounds it.
python3 "$here/scaleserver.py" --networks 1 --channels "$channels" --members 200 --flood "0:$rate" --no-stdin \
    --timeout 900 --events "$dir/busy.events" </dev/null >/dev/null 2>&1 &
busy_port=
for _ in $(seq 100); do
    busy_port=$(sed -n 's/.*"ev": "listen".*"port": \([0-9]*\).*/\1/p' "$dir/busy.events" 2>/dev/null || true)
    [ -n "$busy_port" ] && grep -q '"ready"' "$dir/busy.events" && break
    sleep 0.05
done
[ -n "$busy_port" ] || { echo "the busy server did not start" >&2; exit 1; }

{
    printf '%s\n' "[General]" "Server=-1" "Host=127.0.0.1" "Port=$port" "Nick=benchmorva" "RName=bench" "Id=bench" \
        "AJoin=$chan" "AutoConnect=-1" "Logs=0" "psl=0" "pst=0" "psw=1280" "psh=800" "" \
        "[Networks]" 'Order="1,2"' \
        '1\Name=bench' "1\\Server1=\"127.0.0.1 $port\"" '1\Nick=benchmorva' '1\RealName=bench' \
        "1\\Join1=\"$chan\"" '1\AutoConnect=-1' '1\Reconnect=0' \
        '2\Name=busy' "2\\Server1=\"127.0.0.1 $busy_port\"" '2\Nick=benchmorva' '2\RealName=bench' \
        '2\AutoConnect=-1' '2\Reconnect=0'
    for ((k = 1; k <= channels; k++)); do
        printf '2\\Join%d="#n1c%d"\n' "$k" "$k"
    done
} >"$dir/cfg/PelmarSoftware/MORVA.conf"

export XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run" MORVA_STATE_FILE="$dir/state"
export DBUS_SESSION_BUS_ADDRESS=disabled:
cd "$dir"
# shellcheck disable=SC2086 # XVFB_SCREEN may carry further arguments
exec 4< <(exec Xvfb -displayfd 1 -nolisten tcp -extension GLX -screen 0 ${XVFB_SCREEN:-1280x800x24} 2>/dev/null)
xvfb=$!
read -r display <&4 || { echo "Xvfb did not start" >&2; exit 1; }
exec 4<&-
export DISPLAY=":$display"
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
"$bin"
