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

failures=0
expect() { # description command...
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
