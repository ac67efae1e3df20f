#!/usr/bin/env bash
# The embedded typeface and its licence text are what tools/make-typeface.sh makes from the
# Debian font package. Usage: typeface_regenerates.sh GENERATOR REPO_ROOT
set -euo pipefail
generator=$1
root=$2
font=/usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf
source "$(dirname "$0")/../support/missing_tool.sh"
[ -f "$font" ] || missing_tool "fonts-league-spartan is not installed (apt-get install fonts-league-spartan)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" "$font" "$scratch/data.cpp" > /dev/null
awk '/^Files: debian/ { exit } { print }' /usr/share/doc/fonts-league-spartan/copyright > "$scratch/licence.txt"

cmp "$scratch/data.cpp" "$root/editor/CorvaneTypefaceData.cpp"
cmp "$scratch/licence.txt" "$root/editor/fonts/LeagueSpartan-OFL.txt"
