#!/usr/bin/env bash
# Audacity applies Corvane to a stereo 48 kHz file through the VST 2 and through the LV2, each
# in an Audacity of its own with a private home, driven through its scripting pipe
# (mod-script-pipe). The 32-bit float exports must null against corvane-render at the same
# settings and rate, over what Audacity renders (it cuts the tail at the selection's end).
# Audacity 3.2 drops the parameters of a VST 2 or LV2 macro command (its effect class visits
# an empty parameter table instead of asking the plug-in), so the VST 2 gets its settings from
# a user preset this test writes, as the plug-in's state chunk. The LV2's control ports do not
# change that (`Corvane: decay=8 Decay=8` still renders the defaults), but its factory presets,
# which carry port values, apply: the LV2 runs at its defaults and with one factory preset,
# against corvane-render given that preset's port values as options.
#   tests/plugin/hosts/audacity_test.sh VST2_LIBRARY LV2_BUNDLE CORVANE_RENDER WORK_DIR
# Runs under with_xvfb.sh, which sets DISPLAY. WORK_DIR must not be below /tmp.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/missing_tool.sh"

# The scripting pipe's names are fixed (/tmp/audacity_script_pipe.*.UID): each Audacity gets a
# /tmp of its own in a mount namespace, so no other Audacity can answer on them.
if [ "${CORVANE_AUDACITY_INSIDE:-0}" != 1 ]; then
    command -v audacity > /dev/null || missing_tool "Audacity is not installed (apt-get install audacity)"
    command -v sox > /dev/null || missing_tool "sox is not installed (apt-get install sox)"
    command -v unshare > /dev/null || missing_tool "unshare is not installed (apt-get install util-linux)"
    [ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under with_xvfb.sh"; exit 1; }
    namespace=(unshare --mount --propagation private)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
    "${namespace[@]}" true 2> /dev/null || missing_tool "no private mount namespace (unshare --mount)"
    export CORVANE_AUDACITY_INSIDE=1
    exec "${namespace[@]}" "$0" "$@"
fi

export SOX_OPTS=-V1
vst2=$(realpath "$1"); lv2_bundle=$(realpath "$2"); render=$(realpath "$3")
mkdir -p "$4"; work=$(mktemp -d "$(realpath "$4")/run.XXXXXX")
pipe_module=$(dpkg -L audacity 2> /dev/null | grep '/mod-script-pipe\.so$' | head -n 1)
[ -n "$pipe_module" ] || missing_tool "Audacity's mod-script-pipe module is not installed"

display_socket=/tmp/.X11-unix/X${DISPLAY#*:}; display_socket=${display_socket%.*}
cleanup() {
    # Unmounted first: what is mounted below the work folder is not ours to delete.
    umount -R /tmp 2> /dev/null; umount "$work$display_socket" 2> /dev/null
    mountpoint -q "$work/tmp" || rm -rf "$work"
}
trap cleanup EXIT
failures=0
expect() { # what, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The private /tmp keeps the display's socket.
mkdir -p "$work/tmp/.X11-unix"
if [ -S "$display_socket" ]; then
    touch "$work$display_socket"
    mount --bind "$display_socket" "$work$display_socket"
fi
mount --rbind "$work/tmp" /tmp || { echo "cannot mount a private /tmp"; exit 1; }
to_pipe=/tmp/audacity_script_pipe.to.$(id -u)
from_pipe=/tmp/audacity_script_pipe.from.$(id -u)

# The source: 0.25 s of noise, then silence; the selection is the whole file.
sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 0.25 whitenoise gain -12 pad 0 1.25

# The settings, as corvane-render reads them and as the VST 2's state chunk: JUCE's binary XML
# ("VC2!", the text's length with its terminating zero as 32-bit little-endian, the text).
cat > "$work/settings.opreset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Corvane presetName="Audacity test" PreDelay="0.2" Decay="0.3" Size="0.6" Width="0.8"
         ModDepth="0.4" HighEQGain="0.6" Type="0.1875"/>
XML
chunk=$({
    n=$(($(wc -c < "$work/settings.opreset") + 1))
    printf 'VC2!'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24)))"
    cat "$work/settings.opreset"
    printf '\0'
} | base64 -w 0)

# A home for one Audacity: the scripting module enabled, float WAV export, and only the one
# format of Corvane on its plug-in paths.
make_home() { # home format
    local cfg=$1/.config/audacity
    mkdir -p "$cfg" "$1/empty"
    if [ "$2" = vst2 ]; then
        # Audacity keys a plug-in's settings by kind, family, maker and name, in base64.
        mkdir -p "$1/vst"; cp "$vst2" "$1/vst/Corvane.so"
        local id; id=$(printf '%s' "Effect_VST_Orrery Audio_Corvane" | base64 -w 0)
        id=${id//=/\\=}
        cat > "$cfg/pluginsettings.cfg" <<CFG
pluginsettingsversion=1.0
[pluginsettings/base64\\:$id/private/UserPresets/Audacity test]
Chunk=$chunk
CFG
    fi
    cat > "$cfg/audacity.cfg" <<CFG
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$1/temp
[Update]
DefaultUpdatesChecking=0
UpdateNoticeShown=1
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$pipe_module
[ModuleDateTime]
mod-script-pipe=$(date -r "$pipe_module" +%Y-%m-%dT%H:%M:%S)
CFG
}

# Sends one command and prints the reply; fails unless Audacity says it finished OK within
# the deadline.
send() { # command [seconds] [quiet]
    local line reply="" deadline=$((SECONDS + ${2:-60}))
    printf '%s\n' "$1" >&3 || return 1
    while [ $SECONDS -lt $deadline ]; do
        IFS= read -r -t 1 line <&4 || { kill -0 "$audacity" 2> /dev/null && continue; break; }
        reply+="$line"$'\n'
        [[ "$line" == "BatchCommand finished:"* ]] && { IFS= read -r -t 1 line <&4; break; }
    done
    [ -n "${3:-}" ] || printf '%s' "$reply" | grep -v '^$' | sed 's/^/    /'
    [[ "$reply" == *"BatchCommand finished: OK"* ]]
}

# Until its first project is up, Audacity drops a command with an empty reply: ask until it
# answers, then let any late answer drain.
wait_until_answering() {
    local deadline=$((SECONDS + 60)) line
    until send "Help: Command=Help" 3 quiet; do
        kill -0 "$audacity" 2> /dev/null && [ $SECONDS -lt $deadline ] || return 1
        sleep 0.5
    done
    while IFS= read -r -t 0.5 line <&4; do :; done
}

# One Audacity run: start it, import, apply, export, and stop it. The export decides.
apply_in_audacity() { # format command output log
    local format=$1 command=$2 out=$3 log=$4 home=$work/home-$1
    [ -d "$home" ] || make_home "$home" "$format"
    # A run that was stopped leaves its project to recover, which the next would ask about.
    rm -rf "$home/temp"
    local vst_path=$home/empty lv2_path=$home/empty
    if [ "$format" = vst2 ]; then
        vst_path=$home/vst
    else
        lv2_path=$(dirname "$lv2_bundle")
    fi
    rm -f "$to_pipe" "$from_pipe" "$out"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state \
        VST_PATH=$vst_path LV2_PATH=$lv2_path LADSPA_PATH=$home/empty \
        audacity > "$log" 2>&1 &
    audacity=$!
    local deadline=$((SECONDS + 90))
    until [ -p "$to_pipe" ] && [ -p "$from_pipe" ]; do
        kill -0 $audacity 2> /dev/null && [ $SECONDS -lt $deadline ] || { echo "no scripting pipe"; stop_audacity; return 1; }
        sleep 0.2
    done
    # Read-write opens never block, whether or not Audacity has opened its ends yet.
    exec 3<> "$to_pipe" 4<> "$from_pipe"
    local ok=0
    wait_until_answering || { echo "Audacity did not answer on its scripting pipe"; ok=1; }
    [ $ok -eq 0 ] && send "Import2: Filename=\"$work/in.wav\"" 60 && send "SelectAll:" &&
        send "$command" 120 && send "Export2: Filename=\"$out\" NumChannels=2" 60 || ok=1
    exec 3>&- 4<&-
    stop_audacity
    return $ok
}

stop_audacity() {
    # An edited project would ask to be saved on Exit: the export is all this run needs.
    kill $audacity 2> /dev/null
    local deadline=$((SECONDS + 10))
    while kill -0 $audacity 2> /dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    kill -9 $audacity 2> /dev/null
    wait $audacity 2> /dev/null
}

run() { # format command output
    for try in 1 2 3; do
        echo "Audacity ($1, try $try): $2"
        apply_in_audacity "$1" "$2" "$3" "$work/$1-$try.log" && [ -s "$3" ] && return 0
        echo "Audacity ($1, try $try) wrote no export; its log ends:"
        grep -v "Gdk-CRITICAL\|^$" "$work/$1-$try.log" | tail -n 8
    done
    return 1
}

samples() { sox "$1" -t f32 - 2> /dev/null; }
# What Audacity rendered, against the same length of corvane-render's output.
nulls() { # audacity.wav reference.wav
    sox "$2" "$work/trimmed.wav" trim 0 "$(sox --i -s "$1")s"
    cmp -s <(samples "$1") <(samples "$work/trimmed.wav") && return 0
    local peak
    peak=$(sox -m -v 1 "$1" -v -1 "$work/trimmed.wav" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')
    echo "    peak difference $peak"
    [ -n "$peak" ] && awk -v p="$peak" 'BEGIN { exit !(p <= 1e-6) }'
}
differs() { ! nulls "$@" > /dev/null; }

"$render" --quiet --preset "$work/settings.opreset" "$work/in.wav" "$work/reference.wav"
"$render" --quiet "$work/in.wav" "$work/reference-defaults.wav"

# A factory preset's port values, as corvane-render's options: a symbol's '_' is the option's
# '-', and Type's number is the plate the bundle's scale point names.
factory_preset="Ballad Vocal Plate"
preset_options() {
    local uri
    uri=$(awk -v label="rdfs:label \"$factory_preset\" ;" '/^</ { subject = $1 } index ($0, label) { print subject; exit }' "$lv2_bundle/presets.ttl")
    awk -v uri="$uri" '
        FILENAME ~ /dsp.ttl$/ { if (match ($0, /rdfs:label "[A-Za-z]+" ; rdf:value [0-9.]+/)) {
                                    split (substr ($0, RSTART, RLENGTH), f, "\"")
                                    n = split ($0, w, " "); plate[w[n - 2] + 0] = tolower (f[2]) } next }
        $1 == uri { on = 1 }
        on && /lv2:symbol/ { symbol = $2; gsub (/[";]/, "", symbol) }
        on && /pset:value/ { if (symbol == "type") printf "--type %s ", plate[$2 + 0]
                             else { gsub (/_/, "-", symbol); printf "--%s %s ", symbol, $2 } }
        on && /state:state/ { exit }' "$lv2_bundle/dsp.ttl" "$lv2_bundle/presets.ttl"
}
options=$(preset_options)
echo "corvane-render options for \"$factory_preset\": $options"
# shellcheck disable=SC2086
"$render" --quiet $options "$work/in.wav" "$work/reference-factory.wav"

# Each format: the command that applies it, the reference it must null against, and what that
# reference was rendered with.
cases=("vst2|Corvane: \"Use Preset=User Preset:Audacity test\"|reference|the preset's settings"
       "lv2|Corvane:|reference-defaults|the defaults"
       "lv2|Corvane: \"Use Preset=Factory Preset:$factory_preset\"|reference-factory|the factory preset's port values")
started=$SECONDS
for case in "${cases[@]}"; do
    IFS='|' read -r format command reference what <<< "$case"
    out=$work/$format.wav
    if ! run "$format" "$command" "$out"; then
        expect "$format: Audacity exported the file" false
        continue
    fi
    expect "$format: a 48 kHz export" test "$(sox --i -r "$out")" = 48000
    expect "$format: as long as the selection" test "$(sox --i -s "$out")" = "$(sox --i -s "$work/in.wav")"
    [ "$reference" = reference-defaults ] ||
        expect "$format: $what reached the plug-in" differs "$out" "$work/reference-defaults.wav"
    expect "$format: nulls against corvane-render at 48 kHz and $what" nulls "$out" "$work/$reference.wav"
done
echo "Audacity's runs took $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
