#!/usr/bin/env bash
# Installs the Debian packages Corvane builds and tests with. Root runs apt-get directly;
# anyone else goes through sudo. Does nothing when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git patch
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
# --with-test-hosts: Ardour's headless scanners and Audacity (on a private Xvfb display, driven
# through its scripting module) and jalv (its console, on a private JACK server with the dummy
# driver) serve as independent hosts in the tests; the editor's window
# tests run on a private Xvfb display and take screenshots with xwd.
# --windows: the MinGW cross compiler, NSIS for the installer, Wine (on a private Xvfb display)
# for the Windows tests, and the Debian source entries tools/build-windows-deps.sh fetches
# libpng and libjpeg-turbo through.
windows=0
for arg in "$@"; do
    case "$arg" in
        --with-test-hosts) packages+=(ardour audacity xvfb x11-apps jalv jackd2 jack-stdio libxtst-dev) ;;
        --windows)
            windows=1
            packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                libz-mingw-w64-dev nsis wine wine64 xvfb zip unzip) ;;
        *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

if [ $windows -eq 1 ] && ! grep -rqsE '^(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding deb-src entries for Debian's source packages"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | "${sudo[@]}" tee /etc/apt/sources.list.d/corvane-deb-src.sources >/dev/null
    else
        grep -hE '^deb[[:space:]]' /etc/apt/sources.list | sed 's/^deb[[:space:]]/deb-src /' \
            | "${sudo[@]}" tee /etc/apt/sources.list.d/corvane-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -q
fi
if [ $windows -eq 1 ] && ! apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:'; then
    "${sudo[@]}" apt-get update -q
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
