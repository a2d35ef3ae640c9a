#!/usr/bin/env bash
# Cross-builds the Qt-free libraries, ircprobe and their tests for 64-bit Windows (MinGW-w64) in build/mingw and
# runs the test executables under wine, in a throw-away wine prefix without a display. The loopback test servers
# run inside the Windows test processes; the sockets are the host's.
#
#   tools/wine-test.sh          build and run everything
#   MORVA_JOBS=1 tools/wine-test.sh
#
# Exits 0 when every test passed, 1 on a failure, 2 when the cross compiler, wine or the GoogleTest sources
# are missing (tools/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${MORVA_JOBS:-$(nproc)}
build=build/mingw

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || missing+=(wine wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -ne 0 ]; then
    echo "wine-test: missing packages: ${missing[*]}" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_QT=OFF -DMORVA_BENCH=OFF -DMORVA_WERROR=ON >/dev/null
ninja -C "$build" -j"$jobs"

# The TLS servers of the Schannel tests run on this side of loopback: openssl s_server, which sends every line
# back reversed, with a certificate from a throw-away CA made here; the second one requires a client certificate
# of that CA and logs the subject of each it gets. The client certificates for it (RSA, the key as PKCS#8 and as
# PKCS#1) and files that must not load go in one folder. The tests find all of it through the environment.
command -v openssl >/dev/null || { echo "wine-test: missing packages: openssl" >&2; exit 2; }
pki=$(mktemp -d)
tls_pids=()
(
    cd "$pki"
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout ca.key \
        -out ca.crt -subj "/O=MORVA tests/CN=MORVA Wine CA" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
        -subj "/CN=localhost"
    printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' \
        >server.ext
    openssl x509 -req -days 2 -in server.csr -CA ca.crt -CAkey ca.key -set_serial 2 -out server.crt \
        -extfile server.ext
    # An address written as a host name (and as the common name), with no address entry: no match for the address.
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout dns-ip.key -out dns-ip.csr \
        -subj "/CN=127.0.0.1"
    printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:127.0.0.1\n' >dns-ip.ext
    openssl x509 -req -days 2 -in dns-ip.csr -CA ca.crt -CAkey ca.key -set_serial 4 -out dns-ip.crt \
        -extfile dns-ip.ext
    openssl req -new -newkey rsa:2048 -nodes -keyout client.key -out client.csr -subj "/CN=morva-wine-user"
    printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n' >client.ext
    openssl x509 -req -days 2 -in client.csr -CA ca.crt -CAkey ca.key -set_serial 3 -out client.crt \
        -extfile client.ext
    mkdir client
    cat client.crt client.key >client/pkcs8.pem
    { cat client.crt; openssl rsa -in client.key -traditional; } >client/pkcs1.pem
    cat server.crt server.key >client/ec.pem
    cp client.crt client/no-key.pem
    { cat client.crt; openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024; } >client/other-key.pem
    { cat client.crt; openssl pkcs8 -topk8 -in client.key -passout pass:secret; } >client/encrypted.pem
) >/dev/null 2>&1
# Starts s_server with the named certificate and further arguments on a free port; sets tls_port, empty when it did
# not start.
start_tls_server() {
    local log=$1 cert=$2 port pid
    shift 2
    for _ in 1 2 3 4 5 6 7 8; do
        port=$((20000 + RANDOM % 40000))
        openssl s_server -quiet -rev -accept "127.0.0.1:$port" -cert "$pki/$cert.crt" -key "$pki/$cert.key" \
            "$@" </dev/null >"$log" 2>&1 &
        pid=$!
        sleep 0.5
        if kill -0 "$pid" 2>/dev/null; then
            tls_pids+=("$pid")
            tls_port=$port
            return
        fi
    done
    tls_port=""
}
start_tls_server "$pki/s_server.log" server
export MORVA_TLS_PORT=$tls_port
start_tls_server "$pki/s_server-client.log" server -Verify 1 -CAfile "$pki/ca.crt"
export MORVA_TLS_CLIENT_PORT=$tls_port
start_tls_server "$pki/s_server-dns-ip.log" dns-ip
export MORVA_TLS_DNS_IP_PORT=$tls_port
export MORVA_TLS_FINGERPRINT
MORVA_TLS_FINGERPRINT=$(openssl x509 -noout -fingerprint -sha256 -in "$pki/server.crt" | sed 's/.*=//')
export MORVA_TLS_CA="Z:$pki/ca.crt"
export MORVA_TLS_CLIENT_DIR="Z:$pki/client"
export MORVA_TLS_CLIENT_LOG="Z:$pki/s_server-client.log"
[ -n "$MORVA_TLS_PORT" ] && [ -n "$MORVA_TLS_CLIENT_PORT" ] ||
    echo "wine-test: a TLS server did not start; Schannel tests are skipped" >&2

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1 || true # the server of this prefix only
    for pid in "${tls_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$prefix" "$pki"
}
trap cleanup EXIT

# Start the prefix once with its services detached from our output, so that later runs start quickly and no
# service holds a test's output pipe open.
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot.exe --init >/dev/null 2>&1 </dev/null

status=0
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 300 </dev/null) || status=1

# The headless driver as a Windows program: a refused connect reports the Windows Sockets number and text.
out=$(wine "$build/tools/ircprobe.exe" --host 127.0.0.1 --port 1 </dev/null 2>&1 | tr -d '\r' || true)
want=$(printf 'Error\tEIdConnectException\tSocket Error # 10061\\x0D\\x0AConnection refused.')
if grep -qxF "$want" <<<"$out"; then
    echo "ircprobe.exe: refused connect reported as Socket Error # 10061"
else
    echo "ircprobe.exe: unexpected output:" >&2
    echo "$out" >&2
    status=1
fi
exit $status
