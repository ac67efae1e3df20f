#!/usr/bin/env bash
# jalv's console as a user drives it, on a private JACK server with the dummy driver: `controls`
# lists the twelve ports in plain units at their defaults, and `set decay 4` (from Decay 0.5 s,
# given on the command line) lengthens the tail of a repeating burst, measured on jalv's output.
#   tests/plugin/hosts/jalv_console_test.sh LV2_BUNDLE
set -u
bundle=$(cd "$1" && pwd)
source "$(dirname "$0")/../../support/missing_tool.sh"
for tool in jalv jackd jack_wait jack-stdin jack-stdout sox; do
    command -v $tool > /dev/null || missing_tool "$tool is not installed (apt-get install jalv jackd2 jack-stdio sox)"
done

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2> /dev/null; wait "${pids[$i]}" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LV2_PATH="$(dirname "$bundle")"
export JACK_DEFAULT_SERVER="corvane-test-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
mkdir -p "$HOME"

failures=0
expect() { # description command...
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
timeout 10 jack_wait -w -t 10 > /dev/null || { echo "JACK did not start:"; tail -n 5 "$work/jackd.log"; exit 1; }

# A 50 ms noise burst every half second, for longer than the test runs.
sox -n -r 48000 -c 2 -b 16 -e signed-integer -t raw "$work/bursts.raw" synth 0.05 whitenoise vol 0.3 pad 0 0.45 repeat 39

mkfifo "$work/commands"
stdbuf -oL jalv -x -n corvane -c decay=0.5 urn:orrery-audio:corvane < "$work/commands" > "$work/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)
exec 3> "$work/commands"
for _ in $(seq 50); do grep -q "^Block length" "$work/jalv.log" && break; sleep 0.1; done
jack-stdin -q -f "$work/bursts.raw" corvane:in_l corvane:in_r &
pids+=($!)
sleep 1

echo controls >&3
sleep 0.5
capture() { jack-stdout -q -d 2 corvane:out_l corvane:out_r > "$work/$1.raw"; }
capture short
echo "set decay 4" >&3
sleep 1
capture long
echo controls >&3
sleep 0.5
# The end of its commands ends jalv, before its server goes.
exec 3>&-
for _ in $(seq 50); do kill -0 $jalv 2> /dev/null || break; sleep 0.1; done

rms() { sox -t raw -r 48000 -c 2 -b 16 -e signed-integer "$1" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'; }
short=$(rms "$work/short.raw"); long=$(rms "$work/long.raw")
echo "output RMS: decay 0.5 s $short, decay 4 s $long"

# The listing as jalv prints it: "symbol = value", after the prompt for all but the first.
sed 's/^> //' "$work/jalv.log" | grep -E "^[a-z_]+ = " > "$work/controls"
for line in "mix = 100.000000" "predelay = 0.000000" "decay = 0.500000" "size = 100.000000" "width = 100.000000" \
            "mod_rate = 0.500000" "mod_depth = 0.000000" "low_freq = 700.000000" "low_gain = 0.000000" \
            "high_freq = 10000.000000" "high_gain = 0.000000" "type = 1.000000" "decay = 4.000000"; do
    expect "jalv lists $line" grep -qx "$line" "$work/controls"
done
expect "jalv knows no control it should not" bash -c "! grep -q 'no control named' '$work/jalv.log'"
expect "set decay 4 lengthens the tail (RMS $short -> $long)" awk -v a="$short" -v b="$long" 'BEGIN { exit !(a > 0.001 && b > 1.5 * a) }'
[ "$failures" -eq 0 ]
