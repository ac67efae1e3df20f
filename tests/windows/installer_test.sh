#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix of its own: a silent install, every file where it
# belongs, the installed plug-ins through the Windows host tests (the VST 2 bit for bit against
# the Linux one), the preset menu finding the installed factory presets, a user preset saved,
# then a silent uninstall that keeps that preset and the User and Designer folders and leaves
# nothing else behind. Needs a display (tests/plugin/hosts/with_xvfb.sh).
# Usage: installer_test.sh SETUP_EXE WINDOWS_BUILD_DIR LINUX_VST2
set -uo pipefail
setup=$(realpath "$1") build=$(realpath "$2") linux_vst2=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
prefix=$build/installer-prefix
work=$build/installer-test
c=$prefix/drive_c
status=0
fail() { echo "FAILED: $*"; status=1; }

rm -rf "$prefix" "$prefix.lock" "$work"
mkdir -p "$work"
# No desktop entries or menus for the user's own desktop from the prefix's Start menu.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
run() { "$root/tools/wine-run.sh" "$prefix" "$@"; }
settle() { WINEPREFIX="$prefix" wineserver -w; }
# Everything but Wine's own files and the user's profile, where the test programs and Wine
# keep their state: the installer writes only to machine-wide places.
tree() {
    (cd "$c" && find . \( -path ./windows -o \( -path './users/*' ! -path ./users/Public ! -path './users/Public/*' \) \) \
        -prune -o -print | LC_ALL=C sort)
}

# The version the installer carries is the one in CMakeLists.txt.
strings -e l "$setup" | grep -qxF "$version" || fail "$(basename "$setup") has no version resource of $version"

run cmd /c exit 0 || { echo "FAILED: cannot make a Wine prefix in $prefix"; exit 1; }
settle
tree > "$work/before.txt"

# Silent, with a VST 2 folder of the user's (a space in it, a parent that does not exist yet).
vst2_dir='C:\Audio Plugins\VST2'
run "$setup" /S "/VST2DIR=$vst2_dir" || fail "the silent install exited with status $?"
settle

# What goes where.
artefacts=$build/Corvane_artefacts/Release
stage=$(find "$build/package" -mindepth 1 -maxdepth 1 -type d -name 'Corvane-*-windows-x64')
program="$c/Program Files/Orrery Audio/Corvane"
vst3="$c/Program Files/Common Files/VST3/Corvane.vst3"
data="$c/ProgramData/Orrery Audio/Corvane/Presets"
vst3_presets="$c/ProgramData/VST3 Presets/Orrery Audio/Corvane"
same() { cmp -s "$1" "$2" || fail "${2#$c/} is missing or not the file built (${1#$build/})"; }
same "$artefacts/VST/Corvane.dll" "$c/Audio Plugins/VST2/Corvane.dll"
same "$artefacts/VST3/Corvane.vst3/Contents/x86_64-win/Corvane.vst3" "$vst3/Contents/x86_64-win/Corvane.vst3"
same "$artefacts/Standalone/Corvane.exe" "$program/Corvane.exe"
same "$build/tools/corvane-render.exe" "$program/corvane-render.exe"
for f in Uninstall.exe LICENSE.txt LeagueSpartan-OFL.txt; do
    [ -f "$program/$f" ] || fail "no ${program#$c/}/$f"
done
[ -f "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane.lnk" ] || fail "no Start menu entry for the Standalone"
diff -r "$stage/Corvane.vst3" "$vst3" > /dev/null || fail "the VST3 bundle differs from the zip's"
diff -r "$stage/Presets/Factory" "$data/Factory" || fail "the installed factory presets differ from the zip's"
diff -r "$stage/VST3 Presets/Orrery Audio/Corvane" "$vst3_presets" || fail "the installed VST3 presets differ from the zip's"
uninstall_key=$(sed -n '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Corvane\]/,/^$/p' "$prefix/system.reg")
for value in '"DisplayName"="Corvane '"$version"'"' '"DisplayVersion"="'"$version"'"' '"Publisher"="Orrery Audio"' \
             '"QuietUninstallString"="\"C:\\Program Files\\Orrery Audio\\Corvane\\Uninstall.exe\" /S"'; do
    grep -qxF "$value" <<<"$uninstall_key" || fail "the program list's entry lacks $value"
done

# The installed copies at work: the host tests pointed at them, the VST 2 against Linux's bits.
(cd "$build/tests" && CORVANE_VST2_PLUGIN="$vst2_dir\\Corvane.dll" run ./corvane_vst2_host_test.exe) \
    > "$work/vst2-host.log" 2>&1 || { cat "$work/vst2-host.log"; fail "the VST 2 host tests on the installed library"; }
(cd "$build/tests" && CORVANE_VST3_LIBRARY='C:\Program Files\Common Files\VST3\Corvane.vst3\Contents\x86_64-win\Corvane.vst3' \
    CORVANE_VST3_PRESETS='C:\ProgramData\VST3 Presets\Orrery Audio\Corvane' run ./corvane_vst3_host_test.exe) \
    > "$work/vst3-host.log" 2>&1 || { cat "$work/vst3-host.log"; fail "the VST3 host tests on the installed bundle"; }
grep -q 'FactoryPresetFilesLoadTheirValues' "$work/vst3-host.log" \
    || fail "the VST3 host tests did not load the installed VST3 presets"
"$root/tests/windows/vst2_matches_linux.sh" "$root/tests/windows/Vst2RenderHost.cpp" "$linux_vst2" \
    "$build/tests/corvane_vst2_render_host.exe" "$vst2_dir\\Corvane.dll" "$work/vst2-compare" \
    "$root/tools/wine-run.sh" "$prefix" || fail "the installed VST 2 does not render the Linux build's bits"
factory_count=$(find "$root/presets/Factory" -name '*.opreset' | wc -l)
(cd "$work" && CORVANE_EXPECTED_FACTORY_PRESETS=$factory_count run "$build/tests/corvane_installed_library_test.exe") \
    > "$work/library.log" 2>&1 || { cat "$work/library.log"; fail "the preset menu on the installed library"; }
renderer='C:\Program Files\Orrery Audio\Corvane\corvane-render.exe'
[ "$(run "$renderer" --version | tr -d '\r')" = "corvane-render $version" ] || fail "the installed corvane-render gives no version $version"
(cd "$work" && run "$renderer" --preset 'C:\ProgramData\Orrery Audio\Corvane\Presets\Factory\Drums\Snare Plate.opreset' \
    --save-preset from-installed.opreset > /dev/null) && [ -s "$work/from-installed.opreset" ] \
    || fail "the installed corvane-render cannot read an installed factory preset"
user_preset="$data/User/Kept After Uninstall.opreset"
[ -f "$user_preset" ] || fail "no user preset was saved in ${data#$c/}/User"
cp "$user_preset" "$work/user-preset.opreset" 2>/dev/null
settle

# The uninstaller as the program list runs it: it copies itself to Temp and exits; wait for it.
run 'C:\Program Files\Orrery Audio\Corvane\Uninstall.exe' /S || fail "the silent uninstall exited with status $?"
settle

cmp -s "$work/user-preset.opreset" "$user_preset" || fail "the user preset did not survive the uninstall"
[ -d "$data/Designer" ] || fail "the uninstall removed the Designer folder"
tree > "$work/after.txt"
kept=$(printf '%s\n' "./ProgramData/Orrery Audio" "./ProgramData/Orrery Audio/Corvane" \
    "./ProgramData/Orrery Audio/Corvane/Presets" "./ProgramData/Orrery Audio/Corvane/Presets/Designer" \
    "./ProgramData/Orrery Audio/Corvane/Presets/User" "./ProgramData/Orrery Audio/Corvane/Presets/User/Kept After Uninstall.opreset")
left=$(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt" | LC_ALL=C comm -23 - <(LC_ALL=C sort <<<"$kept"))
[ -z "$left" ] || fail "the uninstall left behind:
$left"
gone=$(LC_ALL=C comm -23 "$work/before.txt" "$work/after.txt")
[ -z "$gone" ] || fail "the install or uninstall removed what was there before:
$gone"
! grep -qiE 'Orrery Audio|Uninstall\\\\Corvane' "$prefix/system.reg" || fail "the uninstall left registry keys: $(grep -iE 'Orrery Audio|Uninstall\\\\Corvane' "$prefix/system.reg")"

WINEPREFIX="$prefix" wineserver -k 2>/dev/null
[ $status -eq 0 ] && echo "installer: installed, used and uninstalled under Wine"
exit $status
