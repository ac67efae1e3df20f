#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
# The engine's tests run twice: in the Release build and under ASan/UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/tools/install-deps.sh" --with-test-hosts

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON
cmake --build "$root/build" -j "$jobs"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_ENGINE_ONLY=ON -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake --build "$root/build-asan" -j "$jobs"

status=0
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs") || status=1
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1
exit $status
