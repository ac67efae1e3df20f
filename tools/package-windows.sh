#!/usr/bin/env bash
# Builds the Windows x64 binaries with MinGW-w64 and puts them in a zip with the factory
# presets, the licences and an install note: build-windows/Corvane-<version>-windows-x64.zip,
# and the same files in an installer (config/windows/Corvane.nsi, Debian's makensis):
# build-windows/Corvane-<version>-windows-x64-setup.exe. Prints the zip's path, then the installer's.
# Usage: tools/package-windows.sh [BUILD_DIR]. Installs what it needs (tools/install-deps.sh
# --windows); the libraries built from Debian's sources are kept in BUILD_DIR/deps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
jobs=${CORVANE_JOBS:-$(nproc)}
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"

if [ "${CORVANE_SKIP_BUILD:-0}" != 1 ]; then
    "$root/tools/install-deps.sh" --windows
    CORVANE_JOBS=$jobs "$root/tools/build-windows-deps.sh" "$build/deps"
    cmake -S "$root" -B "$build" -G Ninja --toolchain "$root/config/toolchain-mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=OFF
    cmake --build "$build" -j "$jobs" --target Corvane_VST Corvane_VST3 Corvane_Standalone corvane-render
fi

version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
artefacts=$build/Corvane_artefacts/Release
name=Corvane-$version-windows-x64
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage/Presets/Factory"

cp "$artefacts/VST/Corvane.dll" "$artefacts/Standalone/Corvane.exe" "$build/tools/corvane-render.exe" "$stage/"
cp -R "$artefacts/VST3/Corvane.vst3" "$stage/"
if [ -d "$root/presets/Factory" ]; then
    # The library keeps its sub-folders: the preset menu lists them as sub-menus.
    (cd "$root/presets/Factory" && find . -name '*.opreset' -print0 | while IFS= read -r -d '' f; do
        mkdir -p "$stage/Presets/Factory/$(dirname "$f")" && cp "$f" "$stage/Presets/Factory/$f"
    done)
fi
# The VST3 preset files are the same on every system: the Linux tree's tool writes them.
linux_build=${CORVANE_LINUX_BUILD:-$root/build}
if [ ! -f "$linux_build/vst3-presets.stamp" ]; then
    [ -f "$linux_build/CMakeCache.txt" ] || cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$linux_build" -j "$jobs" --target corvane_vst3_presets >/dev/null
fi
mkdir -p "$stage/VST3 Presets/Orrery Audio/Corvane"
cp -R "$linux_build/vst3-presets/." "$stage/VST3 Presets/Orrery Audio/Corvane/"
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
sed 's/$/\r/' "$root/editor/fonts/LeagueSpartan-OFL.txt" > "$stage/LeagueSpartan-OFL.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/config/windows/INSTALL.txt" > "$stage/INSTALL.txt"

# The same files give the same zip: fixed times, sorted names, no extra attributes.
find "$stage" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}" {} +
zip_file=$build/$name.zip
rm -f "$zip_file"
(cd "$build/package" && find "$name" | LC_ALL=C sort | zip -q -X -@ "$zip_file")

# The installer names every file it puts in place, so its uninstaller removes just those and
# leaves the folders anything else is in. Both lists come from the staged tree.
# Usage: nsis_lists STAGED_FOLDER TARGET_FOLDER NAME (TARGET in NSIS's terms, e.g. $APPDATA\...)
generated=$build/package/nsis
mkdir -p "$generated"
nsis_quote() { sed -e 's/\$/$$/g' -e 's/"/$\\"/g'; }
nsis_lists() {
    local source=$1 target=$2 install=$generated/install-$3.nsh uninstall=$generated/uninstall-$3.nsh
    : > "$install"
    : > "$uninstall"
    local dir file windows
    while IFS= read -r dir; do
        windows=$(printf '%s' "${dir#.}" | tr / '\\' | nsis_quote)
        echo "SetOutPath \"$target$windows\"" >> "$install"
        while IFS= read -r file; do
            echo "File \"$(printf '%s' "$source/${dir#./}/$file" | sed 's|/\./|/|' | nsis_quote)\"" >> "$install"
            echo "Delete \"$target$windows\\$(printf '%s' "$file" | nsis_quote)\"" >> "$uninstall"
        done < <(find "$source/$dir" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
    done < <(cd "$source" && find . -type d | LC_ALL=C sort)
    # Deepest first, and only folders left empty.
    (cd "$source" && find . -type d | LC_ALL=C sort -r) | while IFS= read -r dir; do
        echo "RMDir \"$target$(printf '%s' "${dir#.}" | tr / '\\' | nsis_quote)\"" >> "$uninstall"
    done
}
nsis_lists "$stage/Corvane.vst3" '$COMMONFILES64\VST3\Corvane.vst3' vst3
nsis_lists "$stage/VST3 Presets/Orrery Audio/Corvane" '$APPDATA\VST3 Presets\Orrery Audio\Corvane' vst3-presets
nsis_lists "$stage/Presets/Factory" '$APPDATA\Orrery Audio\Corvane\Presets\Factory' presets
{ cat "$stage/LICENSE.txt"; printf '\r\n\r\n'; cat "$stage/LeagueSpartan-OFL.txt"; } > "$generated/licence.txt"

setup=$build/$name-setup.exe
size_kb=$(du -sk --apparent-size --exclude=INSTALL.txt "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DGENERATED="$generated" \
    -DOUTFILE="$setup" -DSIZE_KB="$size_kb" "$root/config/windows/Corvane.nsi" >&2
echo "$zip_file"
echo "$setup"
