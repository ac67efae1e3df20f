# Sourced by the tests that drive Ardour's headless session tool (ardour7-lua).

source "$(dirname "${BASH_SOURCE[0]}")/../../support/missing_tool.sh"
command -v ardour7-lua > /dev/null || missing_tool "ardour7-lua is not installed (apt-get install ardour)"

# Ardour keeps configuration and caches under the home folder: a private one, in $work.
# CORVANE_KEEP_WORK=1 keeps it for a look afterwards.
work=$(mktemp -d)
if [ -n "${CORVANE_KEEP_WORK:-}" ]; then echo "work: $work"; else trap 'rm -rf "$work"' EXIT; fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$work/marks"

# Ardour 7.3's session tool dies of a signal in many headless runs whatever it hosts (no
# insert at all, its own a-Reverb, a Lua amplifier, Corvane alike), in its export path and
# at session close; every backtrace is inside Ardour. So a run counts only by the marks its
# script writes once a step has returned (ardour_mark below), and a step without its mark is
# run again in a new process, up to ardour_tries times.
#
# The bound: p, the chance that a process which exports one setting's two takes dies before
# both marks, was 4 in 345 on a loaded machine (0.012) and 6 in 40 in an earlier check on two
# busy cores (0.15); the preset listing and the discovery died in none of 255 runs. A test
# run has five steps that export or list (four settings, the presets), so with n tries each
# it fails with probability about 5 p^n: at p = 0.15, 2.5e-3 for n = 4 and 3.8e-4 for n = 5.
# Five keeps a good build under one failure in a thousand runs for any p up to 0.18.
ardour_tries=5

# Lua that starts the dummy backend at 48 kHz, and ardour_mark (NAME, TEXT), which writes
# $work/marks/NAME whole and closes it before the script goes on: a crash later loses nothing.
engine_lua() {
    cat <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)
local function ardour_mark (name, text)
  local f = assert (io.open ("$work/marks/" .. name .. ".tmp", "w"))
  f:write (text or "")
  f:close ()
  assert (os.rename ("$work/marks/" .. name .. ".tmp", "$work/marks/" .. name))
end
LUA
}

# The same, then session NAME in $work/session-NAME as `s`.
session_lua() { # NAME
    engine_lua
    cat <<LUA
local s = create_session ("$work/session-$1", "$1", 48000)
assert (s, "no session")
LUA
}

# Runs SCRIPT in the session tool until every MARK exists, at most ardour_tries processes,
# each with a fresh session folder (after the caller's ardour_before_try, if it defines one).
# Stops early on a line of the log matching $ardour_fatal: an error of ours, which another
# try would only repeat. Returns 0 when all marks exist; LOG keeps the last process's log.
# CORVANE_ARDOUR_RECORD=FILE appends a line per process, to measure how often the tool dies.
ardour_until_marked() { # LOG SCRIPT MARK...
    local log="$1" script="$2" try status missing m; shift 2
    for try in $(seq "$ardour_tries"); do
        rm -rf "$work"/session-*
        ! declare -F ardour_before_try > /dev/null || ardour_before_try
        timeout 120 ardour7-lua "$script" > "$log" 2>&1
        status=$?
        missing=()
        for m in "$@"; do [ -e "$work/marks/$m" ] || missing+=("$m"); done
        [ -z "${CORVANE_ARDOUR_RECORD:-}" ] || echo "$(basename "$script" .lua) ${*: -1} try $try status $status" \
            "$([ ${#missing[@]} -eq 0 ] && echo marked || echo unmarked)" >> "$CORVANE_ARDOUR_RECORD"
        [ ${#missing[@]} -eq 0 ] && return 0
        echo "ardour7-lua ($(basename "$script" .lua), try $try) exited with status $status without marking ${missing[*]}:"
        grep -v "Ignored format" "$log" | tail -n 6
        if [ -n "${ardour_fatal:-}" ] && grep -qE "$ardour_fatal" "$log"; then return 1; fi
        # The step is done again whole (both takes of a setting come from one instance).
        for m in "$@"; do rm -f "$work/marks/$m"; done
    done
    return 1
}

# Puts the VST3 bundle in the private ~/.vst3 where the session tool finds it, with its
# timestamps: Ardour takes its scan cache for outdated when the module is newer than the
# cache file, which a copy made in the same second as the scan is. The tool lists only the
# VST3s the scanner has cached, and a start in a fresh configuration clears that cache: look,
# and scan before each further look until the tool lists it. The engine runs before the
# list is asked for, which otherwise crashes on Ardour's empty lists.
add_vst3() { # BUNDLE
    local scanner=/usr/lib/ardour7/ardour-vst3-scanner try
    [ -x "$scanner" ] || missing_tool "Ardour's VST3 scanner is not installed (apt-get install ardour)"
    mkdir -p "$HOME/.vst3"
    cp -a "$1" "$HOME/.vst3/"
    { engine_lua; cat <<'LUA'
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.VST3 and p.name == "Corvane" then ardour_mark ("vst3-listed") end
end
LUA
    } > "$work/find-vst3.lua"
    for try in $(seq "$ardour_tries"); do
        timeout 120 ardour7-lua "$work/find-vst3.lua" > "$work/find-vst3.log" 2>&1
        local status=$?
        [ -z "${CORVANE_ARDOUR_RECORD:-}" ] || echo "find-vst3 listed try $try status $status" \
            "$([ -e "$work/marks/vst3-listed" ] && echo marked || echo unmarked)" >> "$CORVANE_ARDOUR_RECORD"
        [ -e "$work/marks/vst3-listed" ] && return 0
        LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$HOME/.vst3/$(basename "$1")" > "$work/scan.log" 2>&1
    done
    echo "Ardour's session tool does not list the VST3; the scanner said:"
    tail -n 5 "$work/scan.log"
    return 1
}

failures=0
expect() { # description command...
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
