# Sourced by the tests that drive Ardour's headless session tool (ardour7-lua).

source "$(dirname "${BASH_SOURCE[0]}")/../../support/missing_tool.sh"
command -v ardour7-lua > /dev/null || missing_tool "ardour7-lua is not installed (apt-get install ardour)"

# Ardour keeps configuration and caches under the home folder: a private one, in $work.
# CORVANE_KEEP_WORK=1 keeps it for a look afterwards.
work=$(mktemp -d)
if [ -n "${CORVANE_KEEP_WORK:-}" ]; then echo "work: $work"; else trap 'rm -rf "$work"' EXIT; fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"

# Lua that starts the dummy backend at 48 kHz and makes session NAME in $work/session as `s`.
session_lua() { # NAME
    cat <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)
local s = create_session ("$work/session", "$1", 48000)
assert (s, "no session")
LUA
}

# Puts the VST3 bundle in the private ~/.vst3 where the session tool finds it. The tool lists
# only the VST3s Ardour's scanner has cached, and a start in a fresh configuration clears that
# cache (once the start gets that far): look, scan, and look again until the tool lists it.
add_vst3() { # BUNDLE
    local scanner=/usr/lib/ardour7/ardour-vst3-scanner
    [ -x "$scanner" ] || missing_tool "Ardour's VST3 scanner is not installed (apt-get install ardour)"
    mkdir -p "$HOME/.vst3"
    cp -R "$1" "$HOME/.vst3/"
    cat > "$work/find-vst3.lua" <<'LUA'
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.VST3 and p.name == "Corvane" then print ("listed: Corvane VST3") end
end
LUA
    local try
    for try in 1 2 3 4; do
        timeout 120 ardour7-lua "$work/find-vst3.lua" > "$work/find-vst3.log" 2>&1
        grep -q "^listed: Corvane VST3" "$work/find-vst3.log" && return 0
        LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$HOME/.vst3/$(basename "$1")" > "$work/scan.log" 2>&1
    done
    echo "Ardour's session tool does not list the VST3; the scanner said:"
    tail -n 5 "$work/scan.log"
}

failures=0
expect() { # description command...
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
