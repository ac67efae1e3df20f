#!/usr/bin/env bash
# Builds the Debian package from the build tree, lists it, unpacks it into a temporary root
# and finds every artefact where hosts, menus and man look for it; Ardour's scanners and lilv
# then find the unpacked plug-ins, and lintian reports no errors (its warnings are printed).
#   tests/tools/package_test.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$1"
for tool in dpkg-deb dpkg-shlibdeps lintian lv2info desktop-file-validate man file strip; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (tools/install-deps.sh installs it)"; exit 1; }
done
[ -x /usr/lib/ardour7/ardour-vst-scanner ] \
    || { echo "FAILED: Ardour's scanners are missing (tools/install-deps.sh --with-test-hosts)"; exit 1; }

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
check() { # description command...
    local what="$1"; shift
    if "$@" > "$work/check.log" 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; cat "$work/check.log"; failures=$((failures + 1)); fi
}

deb=$("$root/tools/build-deb.sh" "$build" "$work/out") || { echo "FAILED: the package was not built"; exit 1; }
version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "named corvane_${version}_amd64.deb" test "$(basename "$deb")" = "corvane_${version}_$(dpkg --print-architecture).deb"
echo "--- $(basename "$deb"), $(du -k "$deb" | cut -f1) kB"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo "--- contents"
dpkg-deb --contents "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub (/^ +/, ""); print }'

depends=$(dpkg-deb --field "$deb" Depends)
check "dependencies come from the linked libraries" grep -q "libc6 (>= " <<<"$depends"
check "the font library JUCE links is among them" grep -q "libfreetype6" <<<"$depends"

unpacked="$work/root"
dpkg -x "$deb" "$unpacked"
u="$unpacked/usr"
check "VST 2 plug-in in /usr/lib/vst" file -L "$u/lib/vst/Corvane.so"
check "VST 2 entry point exported" sh -c "nm -D '$u/lib/vst/Corvane.so' | grep -q ' T VSTPluginMain$'"
check "VST3 bundle in /usr/lib/vst3" test -f "$u/lib/vst3/Corvane.vst3/Contents/x86_64-linux/Corvane.so"
factory_count=$(find "$root/presets/Factory" -name '*.opreset' | wc -l)
vst3_count=$(find "$u/share/vst3/presets/Orrery Audio/Corvane" -maxdepth 1 -name '*.vstpreset' | wc -l)
check "all $factory_count factory presets as VST3 presets for all users, in the folder itself ($vst3_count)" test "$vst3_count" -eq "$factory_count"
vst2_count=$(find "$u/lib/vst/Corvane presets" -name '*.fxp' | wc -l)
check "all $factory_count factory presets as VST 2 program files beside the VST 2 ($vst2_count)" test "$vst2_count" -eq "$factory_count"
for f in manifest.ttl dsp.ttl ui.ttl corvane.ttl presets.ttl corvane_dsp.so corvane_ui.so; do
    check "LV2 bundle in /usr/lib/lv2 has $f" test -f "$u/lib/lv2/Corvane.lv2/$f"
done
check "Standalone in /usr/bin" test -x "$u/bin/Corvane"
check "corvane-render in /usr/bin runs" sh -c "'$u/bin/corvane-render' --version | grep -qx 'corvane-render $version'"
check "desktop entry valid" desktop-file-validate "$u/share/applications/corvane.desktop"
check "desktop entry starts the packaged Standalone" grep -qx "Exec=Corvane" "$u/share/applications/corvane.desktop"
check "icon" test -s "$u/share/icons/hicolor/scalable/apps/corvane.svg"
for page in corvane-render Corvane; do
    check "manual page $page(1) renders" sh -c "LC_ALL=C.UTF-8 man --warnings=w -l '$u/share/man/man1/$page.1.gz' > /dev/null 2> '$work/man.err' && ! test -s '$work/man.err'"
done
check "licence" grep -q "GPL-3" "$u/share/doc/corvane/copyright"
check "changelog" test -s "$u/share/doc/corvane/changelog.gz"
factory="$u/share/Orrery Audio/Corvane/Presets/Factory"
check "factory preset folder in the system data folder" test -d "$factory"
mapfile -d '' -t presets < <(cd "$root/presets/Factory" && find . -type f -name '*.opreset' -printf '%P\0' | sort -z)
for preset in "${presets[@]}"; do
    check "factory preset $preset" cmp "$root/presets/Factory/$preset" "$factory/$preset"
done
echo "(${#presets[@]} factory presets in the repository)"
check "no other files in the factory folder" \
    test "$(find "$factory" -type f | wc -l)" -eq "${#presets[@]}"
listed=$(LV2_PATH="$u/lib/lv2:/usr/lib/lv2" lv2info urn:orrery-audio:corvane \
    | awk '/^\tPresets:/ { on = 1; next } on && /^$/ { on = 0 } on { n++ } END { print n + 0 }')
check "lilv lists the ${#presets[@]} factory presets in the installed LV2 bundle ($listed)" test "$listed" -eq "${#presets[@]}"

echo "--- Ardour's scanners on the unpacked plug-ins"
check "Ardour's scanners find the installed VST 2 and VST3 plug-ins" \
    "$root/tests/plugin/hosts/ardour_scan_test.sh" "$u/lib/vst/Corvane.so" "$u/lib/vst3/Corvane.vst3"
check "lilv finds the installed LV2 plug-in as a reverb" \
    sh -c "LV2_PATH='$u/lib/lv2:/usr/lib/lv2' lv2info urn:orrery-audio:corvane | grep -q 'Class: *Reverb Plugin'"

echo "--- lintian"
lintian --no-tag-display-limit --display-info "$deb" > "$work/lintian.log" 2>&1
cat "$work/lintian.log"
errors=$(grep -c '^E: ' "$work/lintian.log")
warnings=$(grep -c '^W: ' "$work/lintian.log")
echo "lintian: $errors errors, $warnings warnings"
check "lintian reports no errors" test "$errors" -eq 0

echo "$failures failed"
[ "$failures" -eq 0 ]
