#!/usr/bin/env bash
# Builds corvane_<version>_<arch>.deb from a build tree's artefacts with dpkg-deb: the plug-ins
# where Linux hosts look for them, corvane-render and the Standalone, the desktop entry, icon,
# manual page, licence and the factory presets. The dependencies are what dpkg-shlibdeps finds
# the binaries link against.
#   tools/build-deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)

version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
artefacts="$build/Corvane_artefacts/Release"
for f in "$artefacts/VST/libCorvane.so" "$artefacts/VST3/Corvane.vst3" "$artefacts/LV2/Corvane.lv2/manifest.ttl" \
         "$artefacts/Standalone/Corvane" "$build/tools/corvane-render" "$build/vst3-presets.stamp" "$build/vst2-presets.stamp"; do
    [ -e "$f" ] || { echo "build-deb: $f is missing; build the plug-ins, the Standalone and corvane-render first" >&2; exit 1; }
done

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
stage="$work/corvane"
umask 022
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" \
    "$stage/usr/share/doc/corvane" "$stage/usr/share/man/man1"

install -m 644 "$artefacts/VST/libCorvane.so" "$stage/usr/lib/vst/Corvane.so"
cp -R "$artefacts/VST3/Corvane.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/Corvane.lv2" "$stage/usr/lib/lv2/"
install -m 755 "$artefacts/Standalone/Corvane" "$stage/usr/bin/Corvane"
install -m 755 "$build/tools/corvane-render" "$stage/usr/bin/corvane-render"

# The desktop entry, icon and manual page, laid out as the run command does under ~/.local/share.
"$root/tools/install-desktop-files.sh" "$stage/usr/share" /usr/bin > /dev/null
sed -i 's|^Exec=.*|Exec=Corvane|' "$stage/usr/share/applications/corvane.desktop"
rm -f "$stage/usr/share/applications/mimeinfo.cache" # the system's cache is built on installation
gzip -9n "$stage/usr/share/man/man1/"*.1

# Factory presets where the plug-in looks after the user's own folder: $XDG_DATA_DIRS.
factory="$stage/usr/share/Orrery Audio/Corvane/Presets/Factory"
mkdir -p "$factory"
while IFS= read -r -d '' preset; do
    install -D -m 644 "$preset" "$factory/${preset#"$root/presets/Factory/"}"
done < <(find "$root/presets/Factory" -type f -name '*.opreset' -print0)

# The same library as VST3 preset files, where VST3 hosts look for every user's presets. Flat:
# Ardour, the Linux host that reads them, lists no file in a sub-folder.
mkdir -p "$stage/usr/share/vst3/presets/Orrery Audio/Corvane"
find "$build/vst3-presets" -name '*.vstpreset' -exec cp -t "$stage/usr/share/vst3/presets/Orrery Audio/Corvane" {} +

# The same library as VST 2 program files beside the VST 2, for hosts that import them.
mkdir -p "$stage/usr/lib/vst/Corvane presets"
cp -R "$build/vst2-presets/." "$stage/usr/lib/vst/Corvane presets/"

# Shared objects and programs: no symbols, no executable bit on libraries.
while IFS= read -r -d '' f; do
    if file -b "$f" | grep -q '^ELF'; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
        case "$f" in *.so) chmod 644 "$f" ;; esac
    fi
done < <(find "$stage/usr" -type f -print0)
find "$stage" -type d -exec chmod 755 {} +

cat > "$stage/usr/share/doc/corvane/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Corvane
Upstream-Contact: Orrery Audio <https://orrery-audio.invalid>

Files: *
Copyright: 2026 Orrery Audio
License: GPL-3+

License: GPL-3+
 This program is free software: you can redistribute it and/or modify it under the terms
 of the GNU General Public License as published by the Free Software Foundation, either
 version 3 of the License, or (at your option) any later version.
 .
 This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;
 without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.
 See the GNU General Public License for more details.
 .
 On Debian systems, the complete text of the GNU General Public License version 3 can be
 found in "/usr/share/common-licenses/GPL-3".
COPYRIGHT
changelog_date=$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")
cat > "$work/changelog" <<CHANGELOG
corvane ($version) unstable; urgency=medium

  * Corvane $version for Linux: VST 2, VST3 and LV2 plug-ins, the Standalone and
    corvane-render.

 -- Orrery Audio <packages@orrery-audio.invalid>  $changelog_date
CHANGELOG
gzip -9n -c "$work/changelog" > "$stage/usr/share/doc/corvane/changelog.gz"
chmod 644 "$stage/usr/share/doc/corvane/"*

# dpkg-shlibdeps reads the package list of a source tree; a minimal one is enough.
mkdir -p "$work/src/debian"
printf 'Source: corvane\n\nPackage: corvane\nArchitecture: any\n' > "$work/src/debian/control"
mapfile -t elves < <(find "$stage/usr" -type f \( -name '*.so' -o -perm -u+x \) -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
(cd "$work/src" && dpkg-shlibdeps -O "${elves[@]}") > "$work/substvars"
depends=$(sed -n 's/^shlibs:Depends=//p' "$work/substvars")
[ -n "$depends" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: corvane
Version: $version
Architecture: $arch
Maintainer: Orrery Audio <packages@orrery-audio.invalid>
Installed-Size: $installed_size
Depends: $depends
Section: sound
Priority: optional
Homepage: https://orrery-audio.invalid
Description: stereo plate reverb plug-in (VST, VST3, LV2 and standalone)
 Corvane is a stereo plate reverb with plate types named after metals, each
 its own recirculating network, inside one frame of controls: mix, pre-delay,
 decay, size, width, modulation and a low and a high equaliser band.
 .
 This package holds the VST 2, VST3 and LV2 plug-ins, the standalone program,
 the corvane-render command that renders audio files through the plug-in,
 and the factory presets.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/corvane_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
