#!/usr/bin/env bash
# Ardour itself as the host of the LV2 presets: its Lua session tool, on the dummy audio
# backend, adds Corvane from the build's bundle, finds every factory preset by its name in
# its own preset list and loads one.
#   tests/plugin/hosts/ardour_presets_test.sh LV2_BUNDLE FACTORY_FOLDER
set -u
bundle="$1"; factory="$2"
source "$(dirname "$0")/ardour_session.sh"
export LV2_PATH="$(dirname "$bundle")"
find "$factory" -type f -name '*.opreset' -printf '%f\n' | sed 's/\.opreset$//' | sort > "$work/names"
count=$(wc -l < "$work/names")
first=$(head -n 1 "$work/names")

{ session_lua presets; cat <<LUA
local insert = ARDOUR.LuaAPI.new_plugin (s, "urn:orrery-audio:corvane", ARDOUR.PluginType.LV2, "")
assert (not insert:isnil (), "Corvane not found")
local plugin = insert:to_insert ():plugin (0)
for name in io.lines ("$work/names") do
  local preset = plugin:preset_by_label (name)
  if preset and preset.valid then print ("listed: " .. name .. " " .. preset.uri) else print ("not listed: " .. name) end
end
local chosen = plugin:preset_by_label ("$first")
print ("loaded: " .. tostring (plugin:load_preset (chosen)) .. " " .. plugin:last_preset ().label)
close_session ()
LUA
} > "$work/presets.lua"
timeout 120 ardour7-lua "$work/presets.lua" > "$work/log" 2>&1
status=$?
# Ardour's session tool once died of a segmentation fault before it had loaded anything, in
# one of well over a hundred runs. Show that run, then give Ardour one more.
if [ "$status" -gt 128 ] && [ "$status" -ne 137 ]; then
    echo "ardour7-lua died with status $status; its log:"
    tail -n 20 "$work/log"
    rm -rf "$work/session"
    timeout 120 ardour7-lua "$work/presets.lua" > "$work/log" 2>&1
fi
grep -E "^(listed|not listed|loaded):|Error" "$work/log"

listed=$(grep -c "^listed: .* urn:orrery-audio:corvane:factory:" "$work/log")
expect "Ardour lists all $count factory presets ($listed)" test "$listed" -eq "$count"
expect "Ardour loads \"$first\"" grep -qx "loaded: true $first" "$work/log"
[ "$failures" -eq 0 ]
