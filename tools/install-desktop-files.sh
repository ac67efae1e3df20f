#!/usr/bin/env bash
# Installs the Standalone's desktop entry and icon and the manual pages under a
# data folder (the XDG layout: applications/, icons/hicolor/, man/man1/), with the entry
# starting the Standalone from BINDIR. Prints where each file went.
#   tools/install-desktop-files.sh DATADIR BINDIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$1"; bin="$2"

apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
man1="$data/man/man1"
mkdir -p "$apps" "$icons" "$man1"

sed "s|^Exec=.*|Exec=$bin/Corvane|" "$root/config/linux/corvane.desktop" > "$apps/corvane.desktop"
chmod 644 "$apps/corvane.desktop"
install -m 644 "$root/config/linux/corvane.svg" "$icons/corvane.svg"
install -m 644 "$root/docs/corvane-render.1" "$root/docs/Corvane.1" "$man1/"

# Menus and icon themes pick the files up by themselves; the caches only make it quicker.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" || true
[ -f "$data/icons/hicolor/index.theme" ] && command -v gtk-update-icon-cache >/dev/null \
    && gtk-update-icon-cache -q "$data/icons/hicolor" || true

echo "  Desktop     $apps/corvane.desktop"
echo "  Icon        $icons/corvane.svg"
echo "  Manuals     $man1/corvane-render.1 and Corvane.1 (man corvane-render)"
