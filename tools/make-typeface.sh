#!/usr/bin/env bash
# Regenerates the editor's embedded typeface (editor/CorvaneTypefaceData.cpp) and its licence
# text from Debian's fonts-league-spartan. Usage: tools/make-typeface.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
font=/usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf

[ -f "$font" ] || { echo "missing $font: apt-get install fonts-league-spartan" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target corvane-typeface-gen
"$build/tools/corvane-typeface-gen" "$font" "$root/editor/CorvaneTypefaceData.cpp"

# The font's copyright and licence as Debian ships them, without the packaging's own section.
awk '/^Files: debian/ { exit } { print }' /usr/share/doc/fonts-league-spartan/copyright \
    > "$root/editor/fonts/LeagueSpartan-OFL.txt"
