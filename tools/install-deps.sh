#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing MORVA need. A no-op when all are present.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libxcb1-dev qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev
    libssl-dev openssl
    dbus-daemon ngircd xvfb xauth xdotool imagemagick fonts-dejavu-core
    inspircd anope znc
    fp-utils
    g++-mingw-w64-x86-64-posix wine wine64 googletest
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
# The IRC servers among the packages are only started by the tests, with configurations of their own: no system
# service may start while they are installed. A policy-rc.d that refuses every start does that; one already there
# is left alone, and the one made here is removed again.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    made_policy=1
fi
remove_policy() { [ "$made_policy" -eq 1 ] && $SUDO rm -f "$policy"; true; }
trap remove_policy EXIT
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
