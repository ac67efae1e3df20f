#!/usr/bin/env bash
# Ardour itself as the host of the LV2 presets: its Lua session tool, on the dummy audio
# backend, adds Corvane from the build's bundle, finds every factory preset by its name in
# its own preset list and loads one.
#   tests/plugin/hosts/ardour_presets_test.sh LV2_BUNDLE FACTORY_FOLDER
set -u
bundle=$(cd "$1" && pwd); factory="$2"
source "$(dirname "$0")/ardour_session.sh"
export LV2_PATH="$(dirname "$bundle")"
find "$factory" -type f -name '*.opreset' -printf '%f\n' | sed 's/\.opreset$//' | sort > "$work/names"
count=$(wc -l < "$work/names")
first=$(head -n 1 "$work/names")

# What Ardour lists and loads goes into the mark, written once all of it is known.
{ session_lua presets; cat <<LUA
local insert = ARDOUR.LuaAPI.new_plugin (s, "urn:orrery-audio:corvane", ARDOUR.PluginType.LV2, "")
if insert:isnil () then print ("not found: Corvane LV2") else
  local plugin = insert:to_insert ():plugin (0)
  local lines = {}
  for name in io.lines ("$work/names") do
    local preset = plugin:preset_by_label (name)
    if preset and preset.valid then lines[#lines + 1] = "listed: " .. name .. " " .. preset.uri
    else lines[#lines + 1] = "not listed: " .. name end
  end
  local chosen = plugin:preset_by_label ("$first")
  lines[#lines + 1] = "loaded: " .. tostring (plugin:load_preset (chosen)) .. " " .. plugin:last_preset ().label
  ardour_mark ("presets", table.concat (lines, "\n") .. "\n")
end
close_session ()
LUA
} > "$work/presets.lua"
ardour_fatal="^not found:"
ardour_until_marked "$work/log" "$work/presets.lua" presets
result="$work/marks/presets"
[ -e "$result" ] || { grep -v "Ignored format" "$work/log" | tail -n 20; result=/dev/null; }
grep -E "^(not listed|loaded):" "$result"

listed=$(grep -c "^listed: .* urn:orrery-audio:corvane:factory:" "$result")
expect "Ardour lists all $count factory presets ($listed)" test "$listed" -eq "$count"
expect "Ardour loads \"$first\"" grep -qx "loaded: true $first" "$result"
[ "$failures" -eq 0 ]
