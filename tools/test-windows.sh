#!/usr/bin/env bash
# The Windows stage: cross-builds Corvane for Windows x64 with MinGW-w64 and runs its tests
# under Wine in a private prefix (build-windows/wine-prefix), compares the Windows VST 2 with
# the Linux one bit for bit, checks the zip, and installs, uses and uninstalls the installer in
# a fresh prefix (tests/windows/installer_test.sh). Installs what it needs; the libraries built
# from Debian's sources stay in build-windows/deps and are not built again. Exits non-zero
# on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
jobs=$(nproc)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
# It installs every tool its tests use: one that is missing fails its test instead of skipping.
export CORVANE_REQUIRE_TOOLS=1
started=$(date +%s)
# The time of each part, printed at the end.
parts=()
mark=$started
part_done() { # NAME
    parts+=("$(printf '  %-30s %4d s' "$1" $(( $(date +%s) - mark )))")
    mark=$(date +%s)
}

"$root/tools/install-deps.sh" --windows
part_done "packages"

# The Linux VST 2 to compare with, from the test command's own tree and options.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON
cmake --build "$root/build" -j "$jobs" --target Corvane_VST corvane_vst3_presets
part_done "Linux VST 2"

CORVANE_JOBS=$jobs "$root/tools/build-windows-deps.sh" "$build/deps"
part_done "libraries from Debian sources"
cmake -S "$root" -B "$build" -G Ninja --toolchain "$root/config/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=OFF \
    -DCORVANE_LINUX_VST2="$root/build/Corvane_artefacts/Release/VST/libCorvane.so" \
    -DCORVANE_LINUX_VST3_PRESETS="$root/build/vst3-presets"
cmake --build "$build" -j "$jobs"
part_done "cross-build"

# Wine needs a display for JUCE's message window and the editor tests: a private Xvfb, which
# outlives the prefix's wineserver.
status=0
"$root/tests/plugin/hosts/with_xvfb.sh" bash -c \
    'cd "$1" && ctest --output-on-failure -j "$2"; r=$?; WINEPREFIX="$1/wine-prefix" wineserver -k 2>/dev/null; exit $r' \
    _ "$build" "$jobs" || status=1
part_done "tests under Wine"

# The zip holds the binaries just tested, and what the install note promises.
packaged=$(CORVANE_SKIP_BUILD=1 "$root/tools/package-windows.sh" "$build")
zip_file=$(sed -n 1p <<<"$packaged")
setup=$(sed -n 2p <<<"$packaged")
listing=$(unzip -Z1 "$zip_file")
name=$(basename "$zip_file" .zip)
for entry in Corvane.dll Corvane.exe corvane-render.exe Corvane.vst3/Contents/x86_64-win/Corvane.vst3 \
             Presets/Factory/ "VST3 Presets/Orrery Audio/Corvane/" LICENSE.txt LeagueSpartan-OFL.txt INSTALL.txt; do
    grep -qxF "$name/$entry" <<<"$listing" || { echo "$zip_file lacks $entry"; status=1; }
done
unzip -p "$zip_file" "$name/Corvane.dll" | cmp -s - "$build/Corvane_artefacts/Release/VST/Corvane.dll" \
    || { echo "the zip's Corvane.dll is not the one tested"; status=1; }
part_done "zip and installer"

# The installer, from the same command: installed silently into a fresh prefix, the installed
# plug-ins through the host tests, then uninstalled silently.
"$root/tests/plugin/hosts/with_xvfb.sh" "$root/tests/windows/installer_test.sh" \
    "$setup" "$build" "$root/build/Corvane_artefacts/Release/VST/libCorvane.so" || status=1
part_done "installer test"

echo "Windows stage: $(( $(date +%s) - started )) s, $( [ $status -eq 0 ] && echo passed || echo FAILED)"
printf '%s\n' "${parts[@]}"
exit $status
