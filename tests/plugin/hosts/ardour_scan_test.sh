#!/usr/bin/env bash
# Ardour's headless plug-in scanners as an independent host: they exit 0 even on failure,
# so we judge by their "Found Plugin:" line and the cache file they write.
set -u
vst2="$1"; vst3="$2"
scanners=/usr/lib/ardour7
if [ ! -x "$scanners/ardour-vst-scanner" ] || [ ! -x "$scanners/ardour-vst3-scanner" ]; then
    source "$(dirname "$0")/../../support/missing_tool.sh"
    missing_tool "ardour's scanners are not installed (apt-get install ardour)"
fi

cache=$(mktemp -d); trap 'rm -rf "$cache"' EXIT
export LD_LIBRARY_PATH=$scanners XDG_CACHE_HOME=$cache
failures=0
expect() { # file pattern description
    if grep -q -- "$2" "$1"; then echo "ok: $3"; else echo "FAILED: $3"; failures=$((failures + 1)); fi
}

scan() { # scanner plugin cache-extension; sets $found to the cache file it wrote
    timeout 120 "$scanners/$1" -v -f "$2" > "$cache/$3.log" 2>&1
    cat "$cache/$3.log"
    expect "$cache/$3.log" "Found Plugin:.*Corvane" "$1 finds Corvane"
    found=$(find "$cache" -name "*.$3" | head -n 1)
    [ -n "$found" ] || found=/dev/null
}

scan ardour-vst-scanner "$vst2" v2i
expect "$found" 'name="Corvane"' "VST2 name"
expect "$found" 'creator="Orrery Audio"' "VST2 vendor"
expect "$found" 'n_inputs="2" n_outputs="2"' "VST2 two in, two out"
expect "$found" 'has_editor="1"' "VST2 editor flag"
expect "$found" 'is_instrument="0"' "VST2 is an effect"

scan ardour-vst3-scanner "$vst3" v3i
expect "$found" 'name="Corvane"' "VST3 name"
expect "$found" 'vendor="Orrery Audio"' "VST3 vendor"
expect "$found" 'n_inputs="2" n_outputs="2"' "VST3 two in, two out"
expect "$found" 'version="1.6.3"' "VST3 version"

echo "$((11 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
