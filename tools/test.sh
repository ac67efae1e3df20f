#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
# The engine's tests run twice: in the Release build and under ASan/UBSan; the settings
# document and the audio path are fuzzed from a clang build; the processor's tests also run
# under ThreadSanitizer. Every stage runs even after another failed (except the tests of a
# tree that did not build), and a table of the stages' times closes the output.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Paths below the clone's parent are cached relative to it, so another clone reuses the cache;
# for the trees with debug information too, whose objects then name the folder of the clone
# that compiled them first (ccache otherwise keys them by folder, and TSan's tree took as long
# warm as cold).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
# Every tool the tests use is installed below, so a test that would skip for a missing one fails.
export CORVANE_REQUIRE_TOOLS=1

status=0
began=$(date +%s)
table=()
declare -A result_of
# stage NAME NEEDS COMMAND...: runs COMMAND under set -e in a subshell, unless the stage NEEDS
# (or - for none) did not pass, and records its wall time and result.
stage() {
    local name=$1 needs=$2 started result took
    shift 2
    started=$(date +%s)
    echo "=== $name"
    if [ "$needs" != - ] && [ "${result_of[$needs]:-}" != passed ]; then
        result="not run ($needs failed)"
    else
        (set -e; "$@")
        if [ $? -eq 0 ]; then result=passed; else result=FAILED; fi
    fi
    [ "$result" = passed ] || status=1
    result_of[$name]=$result
    took=$(( $(date +%s) - started ))
    table+=("$(printf '%-34s %4d:%02d  %s' "$name" $((took / 60)) $((took % 60)) "$result")")
}

build_release() {
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON
    cmake --build "$root/build" -j "$jobs"
}

# The engine and its tests only.
build_asan() {
    cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCORVANE_ENGINE_ONLY=ON -DCORVANE_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake --build "$root/build-asan" -j "$jobs" --target corvane_engine_tests corvane_engine_alloc_tests
}

# The readers of host state and preset text under libFuzzer, with JUCE itself built by clang
# under ASan/UBSan; the processor's tests run in that build too.
build_fuzz() {
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCORVANE_FUZZ=ON -DCORVANE_BUILD_BENCH=OFF
    cmake --build "$root/build-fuzz" -j "$jobs" --target corvane_settings_fuzzer corvane_audio_fuzzer corvane_plugin_tests
}

# The processor's and editor's tests again under ThreadSanitizer, JUCE included: audio,
# automation, state restores, preset loads, resets and the editor on threads of their own.
# tests/tsan.supp lists the reports left inside JUCE, each with its reason.
build_tsan() {
    local flags="-fsanitize=thread"
    cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
    cmake --build "$root/build-tsan" -j "$jobs" --target corvane_plugin_tests
}

# Bounded by time, so a slower machine runs fewer inputs rather than longer; seeded from the
# kept corpus, with new inputs in a scratch corpus deleted afterwards. The long campaigns are
# in docs/fuzzing.md.
fuzz() { # FUZZER SECONDS DICT CORPUS
    local scratch status=0
    scratch=$(mktemp -d)
    "$root/build-fuzz/tests/$1" -max_total_time="$2" -seed=1 -print_final_stats=1 \
        -dict="$root/tests/fuzz/$3" -artifact_prefix="$root/build-fuzz/" \
        "$scratch" "$root/tests/fuzz/$4" || status=1
    rm -rf "$scratch"
    return $status
}

ctest_in() { # TREE
    cd "$root/$1" && ctest --output-on-failure -j "$jobs"
}

stage "packages" - "$root/tools/install-deps.sh" --with-test-hosts
stage "build: Release" packages build_release
stage "build: engine, ASan/UBSan" packages build_asan
stage "build: fuzzers, ASan/UBSan" packages build_fuzz
stage "build: processor tests, TSan" packages build_tsan
# DISPLAY=:none: no X server, rather than JUCE's fallback to whatever serves ":0".
stage "processor tests, ASan/UBSan" "build: fuzzers, ASan/UBSan" \
    env DISPLAY=:none "$root/build-fuzz/tests/corvane_plugin_tests"
stage "processor tests, TSan" "build: processor tests, TSan" \
    env DISPLAY=:none TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    "$root/build-tsan/tests/corvane_plugin_tests"
# The settings document: host state and preset text, from the golden documents.
stage "settings fuzzer" "build: fuzzers, ASan/UBSan" \
    fuzz corvane_settings_fuzzer "${CORVANE_FUZZ_SECONDS:-20}" settings.dict corpus
# The audio path: scripts of host events, every block checked (finite, bounded, no allocation).
stage "audio fuzzer" "build: fuzzers, ASan/UBSan" \
    fuzz corvane_audio_fuzzer "${CORVANE_AUDIO_FUZZ_SECONDS:-120}" audio.dict audio-corpus
# Windows x64: the cross-build, its tests under Wine, the same bits as the Linux VST 2, the zip,
# and the installer installed, used and uninstalled under Wine.
stage "Windows (tools/test-windows.sh)" "build: Release" "$root/tools/test-windows.sh"
stage "ctest: engine, ASan/UBSan" "build: engine, ASan/UBSan" ctest_in build-asan
stage "ctest: Release" "build: Release" ctest_in build

echo
echo "Stage                              Time    Result"
printf '%s\n' "${table[@]}"
took=$(( $(date +%s) - began ))
printf '%-34s %4d:%02d  %s\n' "total" $((took / 60)) $((took % 60)) "$( [ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
