#!/usr/bin/env bash
# Builds Corvane in Release, installs the plug-ins into the user's folders and renders a demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Corvane_VST Corvane_VST3 Corvane_LV2 Corvane_Standalone corvane-render corvane_vst3_presets \
    corvane_vst2_presets

artefacts="$build/Corvane_artefacts/Release"
mkdir -p "$HOME/.vst" "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
install -m 755 "$artefacts/VST/libCorvane.so" "$HOME/.vst/Corvane.so"
rm -rf "$HOME/.vst3/Corvane.vst3" "$HOME/.lv2/Corvane.lv2"
cp -R "$artefacts/VST3/Corvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Corvane.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Corvane" "$HOME/.local/bin/Corvane"
install -m 755 "$build/tools/corvane-render" "$HOME/.local/bin/corvane-render"
# The editor's embedded typeface is under the SIL Open Font License (the bundles carry it too).
docs="$HOME/.local/share/doc/corvane"
mkdir -p "$docs"
install -m 644 "$root/editor/fonts/LeagueSpartan-OFL.txt" "$docs/"

# Factory presets into the library's Factory folder: CORVANE_DATA_DIR, else the XDG data
# folder (a relative XDG_DATA_HOME does not count), as the plug-in looks for them.
data="${XDG_DATA_HOME:-}"
[[ "$data" == /* ]] || data="$HOME/.local/share"
data="${CORVANE_DATA_DIR:-$data}"
factory="$data/Orrery Audio/Corvane/Presets/Factory"
# The whole tree: the sub-folders are the preset menu's sub-menus.
mkdir -p "$factory"
factory_presets=0
while IFS= read -r -d '' preset; do
    install -D -m 644 "$preset" "$factory/${preset#"$root/presets/Factory/"}"
    factory_presets=$((factory_presets + 1))
done < <(find "$root/presets/Factory" -type f -name '*.opreset' -print0)

# The same library as VST3 preset files, where VST3 hosts look for the user's presets. Flat:
# Ardour, the Linux host that reads them, lists no file in a sub-folder.
vst3_presets="$HOME/.vst3/presets/Orrery Audio/Corvane"
rm -rf "$vst3_presets"
mkdir -p "$vst3_presets"
find "$build/vst3-presets" -name '*.vstpreset' -exec cp -t "$vst3_presets" {} +

# The same library as VST 2 program files beside the VST 2, for hosts that import them (the VST 2
# itself has one program).
vst2_presets="$HOME/.vst/Corvane presets"
rm -rf "$vst2_presets"
mkdir -p "$vst2_presets"
cp -R "$build/vst2-presets/." "$vst2_presets/"

# The Standalone in the desktop's menus, and corvane-render's manual page (man corvane-render
# finds ~/.local/share/man through ~/.local/bin on the PATH).
desktop_files=$("$root/tools/install-desktop-files.sh" "$HOME/.local/share" "$HOME/.local/bin")

# The built-in dry phrase through every plate type this build has.
demo_files=$("$root/tools/render-demos.sh" "$build")

echo "Installed Corvane 1.6.3:"
echo "  VST2        $HOME/.vst/Corvane.so"
echo "  VST3        $HOME/.vst3/Corvane.vst3"
echo "  LV2         $HOME/.lv2/Corvane.lv2"
echo "  Standalone  $HOME/.local/bin/Corvane"
echo "  Renderer    $HOME/.local/bin/corvane-render"
echo "  Font licence $docs/LeagueSpartan-OFL.txt"
echo "  Presets     $factory ($factory_presets factory presets)"
echo "  VST3 presets $vst3_presets ($(find "$vst3_presets" -name '*.vstpreset' | wc -l) files)"
echo "  VST2 programs $vst2_presets ($(find "$vst2_presets" -name '*.fxp' | wc -l) files)"
echo "$desktop_files"
echo "Demo renders (default settings, one per plate type):"
echo "$demo_files"
