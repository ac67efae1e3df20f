#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
# The engine's tests run twice: in the Release build and under ASan/UBSan; the settings
# document and the audio path are fuzzed from a clang build; the processor's tests also run
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Paths below the clone's parent are cached relative to it, so another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
# Every tool the tests use is installed below, so a test that would skip for a missing one fails.
export CORVANE_REQUIRE_TOOLS=1

"$root/tools/install-deps.sh" --with-test-hosts

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON
cmake --build "$root/build" -j "$jobs"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_ENGINE_ONLY=ON -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake --build "$root/build-asan" -j "$jobs"

# The readers of host state and preset text under libFuzzer, with JUCE itself built by clang
# under ASan/UBSan; the processor's tests run in that build too.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANE_FUZZ=ON -DCORVANE_BUILD_BENCH=OFF
cmake --build "$root/build-fuzz" -j "$jobs" --target corvane_settings_fuzzer corvane_audio_fuzzer corvane_plugin_tests

# The processor's and editor's tests again under ThreadSanitizer, JUCE included: audio,
# automation, state restores, preset loads, resets and the editor on threads of their own.
# tests/tsan.supp lists the reports left inside JUCE, each with its reason.
tsan_flags="-fsanitize=thread"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$tsan_flags" -DCMAKE_CXX_FLAGS="$tsan_flags" -DCMAKE_EXE_LINKER_FLAGS="$tsan_flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$tsan_flags" -DCMAKE_MODULE_LINKER_FLAGS="$tsan_flags"
cmake --build "$root/build-tsan" -j "$jobs" --target corvane_plugin_tests

status=0
"$root/build-fuzz/tests/corvane_plugin_tests" || status=1
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    "$root/build-tsan/tests/corvane_plugin_tests" || status=1

# A bounded, seeded run from the golden documents; new inputs go to a scratch corpus.
fuzz_corpus=$(mktemp -d)
"$root/build-fuzz/tests/corvane_settings_fuzzer" -runs="${CORVANE_FUZZ_RUNS:-200000}" -seed=1 \
    -dict="$root/tests/fuzz/settings.dict" -artifact_prefix="$root/build-fuzz/" \
    "$fuzz_corpus" "$root/tests/fuzz/corpus" || status=1
rm -rf "$fuzz_corpus"

# The audio path: scripts of host events, every block checked (finite, bounded, no allocation).
audio_corpus=$(mktemp -d)
"$root/build-fuzz/tests/corvane_audio_fuzzer" -runs="${CORVANE_AUDIO_FUZZ_RUNS:-10000}" -seed=1 \
    -dict="$root/tests/fuzz/audio.dict" -artifact_prefix="$root/build-fuzz/" \
    "$audio_corpus" "$root/tests/fuzz/audio-corpus" || status=1
rm -rf "$audio_corpus"

# Windows x64: the cross-build, its tests under Wine, the same bits as the Linux VST 2, the zip,
# and the installer installed, used and uninstalled under Wine.
"$root/tools/test-windows.sh" || status=1

# CTest last, so its summary closes the output.
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs") || status=1
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1
exit $status
