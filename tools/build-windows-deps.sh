#!/usr/bin/env bash
# Builds the static Windows x64 libraries the cross build needs and Debian ships no MinGW
# build of: libpng and libjpeg-turbo from Debian's own source packages (unpacked with
# dpkg-source, so Debian's patches apply) and GoogleTest from Debian's googletest sources.
# Usage: build-windows-deps.sh DEPS_DIR. Installs into DEPS_DIR/prefix; a finished build is
# kept (remove DEPS_DIR to start again). Needs tools/install-deps.sh --windows first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$deps/prefix
stamp=$prefix/.corvane-deps-1
[ -f "$stamp" ] && exit 0

jobs=${CORVANE_JOBS:-$(nproc)}
toolchain=$root/config/toolchain-mingw64.cmake
mkdir -p "$deps/sources" "$deps/build" "$prefix"

# The newest version of a source package the archive still serves.
fetch_source() {
    local package=$1 dir=$deps/sources/$1 version
    [ -d "$dir" ] && return 0
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$deps/sources" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
            (cd "$deps/sources" && dpkg-source --no-check -x "${package}_${version#*:}.dsc" "$package" >/dev/null)
            return 0
        fi
    done
    echo "build-windows-deps.sh: cannot fetch the source of $package (deb-src entries missing?)" >&2
    return 1
}

build() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$deps/build/$name" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -Wno-dev "$@" >/dev/null
    cmake --build "$deps/build/$name" -j "$jobs" >/dev/null
    cmake --install "$deps/build/$name" >/dev/null
}

fetch_source libpng1.6
fetch_source libjpeg-turbo

build libpng "$deps/sources/libpng1.6" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
[ -e "$prefix/lib/libpng.a" ]

# No SIMD: it needs nasm, and JUCE only decodes the odd embedded picture.
build libjpeg-turbo "$deps/sources/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE includes jpeglib.h with JPEG_INTERNALS (so jpegint.h too) inside a namespace, after
# windows.h has already declared "boolean": the declaration must not depend on rpcndr.h.
cp "$deps/sources/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i -e '/#ifndef __RPCNDR_H__/d' -e '/^typedef unsigned char boolean;/{n;/^#endif/d}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
! grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h"

build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF

# fst-dev's VST 2 headers live in /usr/include, which the cross compiler must not search as a
# whole: the cross build sees only their folder.
mkdir -p "$prefix/fst-include/pluginterfaces"
ln -sfn /usr/include/pluginterfaces/fst "$prefix/fst-include/pluginterfaces/fst"

touch "$stamp"
