#!/usr/bin/env bash
# The whole program for 64-bit Windows: Qt built once for MinGW-w64 (tools/windows-qt.sh, cached outside the
# build tree), then MORVA.exe from the same CMake tree, packed as a portable folder and a zip with the Qt DLLs, the
# windows platform plugin, Qt's Russian translations, the MinGW runtime DLLs, the skins and the help; last, the smoke
# test under wine (tools/windows-smoke.sh). Exits non-zero when any step fails.
#
#   build/windows/MORVA/       the portable folder
#   build/windows/MORVA.zip    the same, zipped
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Qt for Windows (built once, then reused)"
start=$(date +%s)
qt=$(tools/windows-qt.sh | tail -1)
echo "Qt: $qt ($(($(date +%s) - start)) s)"

step "MORVA.exe"
build="$root/build/windows"
# GCC 12 at -O3 reports false -Wrestrict on string assignments; warnings stay warnings in this build.
cmake -S "$root" -B "$build/tree" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DMORVA_QT=ON -DMORVA_BENCH=OFF -DMORVA_WERROR=OFF >/dev/null
ninja -C "$build/tree" -j"$jobs" morva

step "the portable folder and the zip"
out="$build/MORVA"
rm -rf "$out" "$build/MORVA.zip"
mkdir -p "$out/platforms" "$out/styles"
app="$build/tree/app"
cp "$app/MORVA.exe" "$out/"
cp -r "$app/Skins" "$out/"
for f in Help.chm Help.html; do
    [ -f "$app/$f" ] && cp "$app/$f" "$out/"
done
for dll in Qt6Core Qt6Gui Qt6Widgets; do
    cp "$qt/bin/$dll.dll" "$out/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
[ -f "$qt/plugins/styles/qwindowsvistastyle.dll" ] && cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
rmdir "$out/styles" 2>/dev/null || true
# Qt's own words in Russian ("Отмена", the edit fields' menus): the program loads them from "translations" beside
# it. The Qt built for Windows has none of its own; the translation files are the same on every system.
qm=/usr/share/qt6/translations/qtbase_ru.qm
[ -f "$qm" ] || { echo "$qm is missing (tools/install-deps.sh installs qt6-translations-l10n)" >&2; exit 1; }
mkdir -p "$out/translations"
cp "$qm" "$out/translations/"
# The MinGW runtime the program and Qt were built against.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp "$gcc_dir/$dll" "$out/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
x86_64-w64-mingw32-strip "$out"/*.dll "$out"/platforms/*.dll "$out/MORVA.exe"
(cd "$build" && cmake -E tar cf MORVA.zip --format=zip MORVA)
echo "$(du -sh "$out" | cut -f1) in $out, $(du -h "$build/MORVA.zip" | cut -f1) zipped"

if [ "${1:-}" != "--no-smoke" ]; then
    step "smoke test under wine"
    tools/windows-smoke.sh "$out"
fi
