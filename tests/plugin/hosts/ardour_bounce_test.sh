#!/usr/bin/env bash
# Two exports of the same session in Ardour must be the same bits: Corvane as the insert of a
# track that plays a fixed noise burst, the master exported as 32-bit float twice, the host
# left running for a different time before each. Through the VST3 and the LV2, for Radium at
# ModDepth 0 (its slow random amplitude modulation) and Chrome with the LFOs at 60 %, and
# through the LV2 Chrome again with only Decay moved, set on its control in seconds. Ardour
# resets nothing before an export: the plate starts again from rest after a silence as long
# as its tail, and each range runs past that.
#   tests/plugin/hosts/ardour_bounce_test.sh LV2_BUNDLE VST3_BUNDLE
set -u
lv2_bundle=$(cd "$1" && pwd); vst3_bundle=$(cd "$2" && pwd)
source "$(dirname "$0")/ardour_session.sh"
command -v sox > /dev/null || missing_tool "sox is not installed (apt-get install sox)"

export LV2_PATH="$(dirname "$lv2_bundle")"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export" "$work/out"
add_vst3 "$vst3_bundle" || failures=$((failures + 1))

# The source: a noise burst computed from the transport position, so every export plays the
# same samples whatever ran before it.
cat > "$XDG_CONFIG_HOME/ardour7/scripts/corvane-test-burst.lua" <<'LUA'
ardour { ["type"] = "dsp", name = "Corvane Test Burst", category = "Utility", license = "MIT",
         author = "Orrery Audio", description = [[A fixed 0.2 s noise burst at 0.1 s]] }
function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end
function dsp_run (ins, outs, n_samples)
  local start = Session:transport_sample ()
  for c = 1, #outs do
    local o = outs[c]:array ()
    for i = 1, n_samples do
      local t = start + i - 1
      local v = 0
      if t >= 4800 and t < 14400 then
        local h = (t * 1103515245 + 12345 + c * 7919) % 2147483648
        v = (h / 1073741824 - 1) * 0.25
      end
      o[i] = v
    end
  end
end
LUA

# Ardour's own 32-bit float format, named by the file's label only.
cat > "$XDG_CONFIG_HOME/ardour7/export/corvane-float.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6b0d7a4e-3c1f-4f7e-9a51-2f1c0e5d8a11" name="Corvane test: float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

# One process per format and setting: both takes come from the same running instance, and a
# process that does less crashes less.
{ session_lua bounce; cat <<LUA
-- Each format's controls as Ardour shows them: the VST3's normalised (Type 11.5/24 is Radium,
-- 1.5/24 Chrome), the LV2's in plain units (Type counts the plates from 1, Decay in seconds).
local formats = {
  lv2 = { name = "lv2", id = "urn:orrery-audio:corvane", type = ARDOUR.PluginType.LV2,
          settings = { ["radium-depth0"] = { Type = 11, ["Mod Depth"] = 0, Decay = 0.5 },
                       ["chrome-depth60"] = { Type = 1, ["Mod Depth"] = 60, Decay = 0.5 },
                       ["chrome-decay8"] = { Type = 1, ["Mod Depth"] = 60, Decay = 8 } } },
  vst3 = { name = "vst3", id = "Corvane", type = ARDOUR.PluginType.VST3,
           settings = { ["radium-depth0"] = { Type = 11.5 / 24, ModDepth = 0.0, Decay = 0.0 },
                        ["chrome-depth60"] = { Type = 1.5 / 24, ModDepth = 0.6, Decay = 0.0 } } } }
do
  local format = formats[os.getenv ("CORVANE_FORMAT")]
  local setting_name = os.getenv ("CORVANE_SETTING")
  local setting = format.settings[setting_name]
  local tracks = s:new_audio_track (1, 2, nil, 1, format.name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front ()
  local burst = ARDOUR.LuaAPI.new_plugin (s, "Corvane Test Burst", ARDOUR.PluginType.Lua, "")
  assert (not burst:isnil (), "no burst generator")
  track:add_processor_by_index (burst, 0, nil, true)
  local corvane = ARDOUR.LuaAPI.new_plugin (s, format.id, format.type, "")
  if corvane:isnil () then print ("not found: " .. format.name) else
    track:add_processor_by_index (corvane, 1, nil, true)
    local controls = corvane:to_automatable ()
    local function set (name, value)
      for p in controls:all_automatable_params ():iter () do
        local c = controls:automation_control (p, false)
        if string.sub (c:name (), -#name - 1) == ":" .. name or c:name () == name then
          c:set_value (value, PBD.GroupControlDisposition.NoGroup)
          return true
        end
      end
      print ("no control: " .. format.name .. " " .. name)
      return false
    end
    local all = true
    for name, value in pairs (setting) do all = set (name, value) and all end
    if all then
      for take = 1, 2 do
        local name = format.name .. "-" .. setting_name .. "-" .. take
        -- The host runs the insert in between, for a different time before each export.
        ARDOUR.LuaAPI.usleep (take == 1 and 300000 or 1100000)
        local e = s:simple_export ()
        e:set_folder ("$work/out")
        e:set_name (name)
        e:set_range (0, 480000)
        assert (e:set_preset ("6b0d7a4e-3c1f-4f7e-9a51-2f1c0e5d8a11"), "no export preset")
        local done = e:run_export ()
        print ("exported: " .. name .. " " .. tostring (done))
        if not done then break end
        ardour_mark (name)
      end
    end
    track:remove_processor (corvane, nil, true)
  end
  track:set_active (false, nil)
end
close_session ()
LUA
} > "$work/bounce.lua"

# A take counts when its mark says the export returned and its file holds the whole range;
# what the process did after (Ardour often dies at close) does not matter. A setting that
# lost a mark is exported again, both takes, in a new process.
settings_of() { echo "radium-depth0 chrome-depth60"; [ "$1" != lv2 ] || echo chrome-decay8; }
ardour_fatal="^(not found|no control):"
ardour_before_try() { rm -f "$work/out/$format-$setting"-*; }
for format in lv2 vst3; do
    for setting in $(settings_of $format); do
        log="$work/$format-$setting.log"
        CORVANE_FORMAT=$format CORVANE_SETTING=$setting \
            ardour_until_marked "$log" "$work/bounce.lua" "$format-$setting-1" "$format-$setting-2"
        grep -hE "^(exported|not found|no control):|^Error" "$log"
    done
done

frames() { sox --i -s "$1" 2> /dev/null; }
samples() { sox "$1" -t f32 - 2> /dev/null; }
peak() { sox "$1" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'; }
# The tail after the burst: Corvane's own sound, not the dry burst passed through.
tail_rms() { sox "$1" -n trim 0.4 1 stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'; }
for format in lv2 vst3; do
    for setting in $(settings_of $format); do
        first="$work/out/$format-$setting-1.wav"; second="$work/out/$format-$setting-2.wav"
        expect "$format $setting: both takes exported in one process" \
            test -e "$work/marks/$format-$setting-1" -a -e "$work/marks/$format-$setting-2"
        expect "$format $setting: both takes hold the whole range" \
            test "$(frames "$first")" = 480000 -a "$(frames "$second")" = 480000
        [ "$(frames "$first")" = 480000 ] && [ "$(frames "$second")" = 480000 ] || continue
        rms=$(tail_rms "$first")
        echo "$format $setting: peak $(peak "$first"), tail RMS $rms"
        expect "$format $setting: a reverb tail after the burst" awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }'
        expect "$format $setting: the two takes are the same bits" cmp -s <(samples "$first") <(samples "$second")
    done
done
# The two settings sound different, so the values did reach the plug-in.
for format in lv2 vst3; do
    a="$work/out/$format-radium-depth0-1.wav"; b="$work/out/$format-chrome-depth60-1.wav"
    expect "$format: the settings reached the plug-in" \
        bash -c '[ -s "$1" ] && [ -s "$2" ] && ! cmp -s <(sox "$1" -t f32 - 2>/dev/null) <(sox "$2" -t f32 - 2>/dev/null)' _ "$a" "$b"
done
# Decay alone, set on the LV2's control in seconds, changes the sound.
a="$work/out/lv2-chrome-depth60-1.wav"; b="$work/out/lv2-chrome-decay8-1.wav"
expect "lv2: Decay 8 s renders a longer tail than 0.5 s" \
    bash -c '[ -s "$1" ] && [ -s "$2" ] && awk -v short="$3" -v long="$4" "BEGIN { exit !(long > 2 * short) }"' \
    _ "$a" "$b" "$(tail_rms "$a")" "$(tail_rms "$b")"
[ "$failures" -eq 0 ]
