#!/usr/bin/env bash
# Builds Qt (qtbase, the version of Debian's own Qt) for 64-bit Windows with Debian's MinGW-w64, once, into a cache
# folder outside the build tree; later runs find it there and do nothing. Debian ships no Qt for MinGW, so the
# source comes from Debian's source package, fetched through a throw-away apt configuration that never touches the
# system's own sources. Prints the install folder on its last line.
#
#   MORVA_WIN_CACHE   where the source, the build and the installed Qt go (default: ~/.cache/morva-windows)
set -euo pipefail

cache=${MORVA_WIN_CACHE:-$HOME/.cache/morva-windows}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//; s/-.*//')
[ -n "$version" ] || { echo "qt6-base-dev is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }
prefix="$cache/qt-$version-mingw64"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
jobs=$(nproc)
mkdir -p "$cache"

# --- the source package, through an apt configuration of our own ---------------------------------------------------
src="$cache/src"
if ! ls -d "$src"/qt6-base-*/ >/dev/null 2>&1; then
    apt="$cache/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$src"
    # The same archives as the system's binary packages, as source entries.
    : >"$apt/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >>"$apt/sources.list"
    done
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/$(basename "$f")"
    done
    shopt -u nullglob
    opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt"
          -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Get::List-Cleanup=0")
    apt-get "${opts[@]}" -qq update
    (cd "$src" && apt-get "${opts[@]}" -qq source --download-only "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    (cd "$src" && dpkg-source -x --skip-patches qt6-base_*.dsc >/dev/null)
fi
source_dir=$(ls -d "$src"/qt6-base-*/ | head -1)

# --- qtbase for x86_64-w64-mingw32 ---------------------------------------------------------------------------------
tc="$cache/toolchain-qt.cmake"
cat >"$tc" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
build="$cache/qtbase-build"
# Only what the program uses: Core, Gui, Widgets and the windows platform plugin, with Qt's own copies of the
# third-party libraries. Debian's source leaves out the tablet library (so no tablet events); the platform plugin
# of this version does not build without OpenGL, whose dynamic default needs no headers beyond MinGW's.
cmake -S "$source_dir" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON -DFEATURE_tabletevent=OFF \
    -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_vulkan=OFF >"$cache/qtbase-configure.log" 2>&1 ||
    { tail -40 "$cache/qtbase-configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" >"$cache/qtbase-build.log" 2>&1 || { tail -40 "$cache/qtbase-build.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
touch "$prefix/.complete"
echo "$prefix"
