#!/usr/bin/env bash
# Installs the Debian packages Corvane builds and tests with. Root runs apt-get directly;
# anyone else goes through sudo. Does nothing when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source fst-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcursor-dev
    libxext-dev libxinerama-dev libxrandr-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    liblilv-dev lv2-dev lilv-utils
    desktop-file-utils libxml2-utils man-db groff-base
    dpkg-dev file lintian
    # Dragonfly Plate: the yardstick of the peer benchmark.
    dragonfly-reverb-lv2
    clang libclang-rt-14-dev
    fonts-league-spartan
    # tools/gallery.sh: spectrograms and the pictures of the plates.
    sox gnuplot-nox
)
# Ardour's headless scanners serve as an independent host in the tests; the editor's window
# tests run on a private Xvfb display and take screenshots with xwd.
if [ "${1:-}" = "--with-test-hosts" ]; then
    packages+=(ardour xvfb x11-apps)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
