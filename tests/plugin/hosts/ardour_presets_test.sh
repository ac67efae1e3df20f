#!/usr/bin/env bash
# Ardour itself as the host of the LV2: its Lua session tool, on the dummy audio backend, adds
# Corvane from the build's bundle, reads its twelve controls back in plain units, finds every
# factory preset by its name in its own preset list and loads one, whose values the controls
# then show.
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
  local controls = insert:to_automatable ()
  local lines = {}
  local function show (when)
    for p in controls:all_automatable_params ():iter () do
      local c = controls:automation_control (p, false)
      local d = c:desc ()
      lines[#lines + 1] = string.format ("%s: %s=%g [%g..%g]%s", when, c:name (), c:get_value (), d.lower, d.upper,
                                         d.enumeration and " enumeration" or "")
    end
  end
  show ("start")
  for name in io.lines ("$work/names") do
    local preset = plugin:preset_by_label (name)
    if preset and preset.valid then lines[#lines + 1] = "listed: " .. name .. " " .. preset.uri
    else lines[#lines + 1] = "not listed: " .. name end
  end
  local chosen = plugin:preset_by_label ("$first")
  lines[#lines + 1] = "loaded: " .. tostring (plugin:load_preset (chosen)) .. " " .. plugin:last_preset ().label
  show ("preset")
  ardour_mark ("presets", table.concat (lines, "\n") .. "\n")
end
close_session ()
LUA
} > "$work/presets.lua"
ardour_fatal="^not found:"
ardour_until_marked "$work/log" "$work/presets.lua" presets
result="$work/marks/presets"
[ -e "$result" ] || { grep -v "Ignored format" "$work/log" | tail -n 20; result=/dev/null; }
grep -E "^(not listed|loaded|start|preset):" "$result"

listed=$(grep -c "^listed: .* urn:orrery-audio:corvane:factory:" "$result")
expect "Ardour lists all $count factory presets ($listed)" test "$listed" -eq "$count"
expect "Ardour loads \"$first\"" grep -qx "loaded: true $first" "$result"

# The controls as a user meets them: names, plain values at the defaults, ranges in units, the
# plate list.
for line in "Mix=100 \[0..100\]" "Pre-delay=0 \[0..500\]" "Decay=3 \[0.5..30\]" "Size=100 \[0..200\]" \
            "Width=100 \[0..200\]" "Mod Rate=0.5 \[0.05..5\]" "Mod Depth=0 \[0..100\]" "Low EQ Freq=700 \[20..2000\]" \
            "Low EQ Gain=0 \[-12..12\]" "High EQ Freq=10000 \[200..20000\]" "High EQ Gain=0 \[-12..12\]" \
            "Type=1 \[1..12\] enumeration"; do
    expect "Ardour shows start: $line" grep -qx "start: $line" "$result"
done
expect "Ardour shows twelve controls, no more" test "$(grep -c "^start: " "$result")" -eq 12
# After the preset each control holds the preset's port value.
preset_uri=$(grep -o "^listed: $first .*" "$result" | awk '{print $NF}')
decay=$(awk -v uri="<$preset_uri>" '$1 == uri { on = 1 } on && /"decay"/ { getline; print $2; exit }' "$bundle/presets.ttl")
expect "Ardour shows the preset's Decay ($decay s)" awk -v want="$decay" \
    '/^preset: Decay=/ { got = substr ($2, 7) + 0; ok = (got - want < 1e-4 && want - got < 1e-4) } END { exit !ok }' "$result"
[ "$failures" -eq 0 ]
