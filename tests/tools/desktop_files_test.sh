#!/usr/bin/env bash
# The desktop entry (as shipped and as the run command installs it) passes
# desktop-file-validate, and the icon is a well-formed SVG.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in desktop-file-validate xmllint; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (tools/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
check() { # description command...
    local what="$1"; shift
    if out=$("$@" 2>&1) && [ -z "$out" ]; then echo "ok: $what"; else echo "FAILED: $what"; echo "$out"; failures=$((failures + 1)); fi
}

"$root/tools/install-desktop-files.sh" "$work/share" "$work/bin" > "$work/log" || { cat "$work/log"; exit 1; }
check "desktop-file-validate on the shipped entry" desktop-file-validate "$root/config/linux/corvane.desktop"
check "desktop-file-validate on the installed entry" desktop-file-validate "$work/share/applications/corvane.desktop"
check "the installed entry starts the Standalone from the given folder" \
    grep -qx "Exec=$work/bin/Corvane" "$work/share/applications/corvane.desktop"
check "the icon is well-formed SVG" xmllint --noout "$work/share/icons/hicolor/scalable/apps/corvane.svg"
check "the icon's root element is svg" \
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$work/share/icons/hicolor/scalable/apps/corvane.svg"
check "the manual pages are installed" test -s "$work/share/man/man1/corvane-render.1" -a -s "$work/share/man/man1/Corvane.1"
check "the installer says where everything went" grep -q "Desktop .*corvane.desktop" "$work/log"

echo "$failures failed"
[ "$failures" -eq 0 ]
