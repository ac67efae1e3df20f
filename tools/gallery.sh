#!/usr/bin/env bash
# Measures every built plate type, rewrites the README's table of plates, draws one picture per
# type into docs/plates/ (the impulse response's spectrogram, its third-octave spectrum and its
# octave-band decay times)
# and renders the built-in demo phrase through every type into build/demo/<type>.wav.
#   tools/gallery.sh [BUILD_DIR]      (default: build; builds what it needs there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
mkdir -p "$build"
build=$(cd "$build" && pwd)

for tool in sox gnuplot; do
    command -v "$tool" >/dev/null || { echo "gallery.sh: $tool is missing; run tools/install-deps.sh" >&2; exit 1; }
done
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target corvane-gallery corvane-render -j2 >/dev/null

data="$build/gallery"
pictures="$root/docs/plates"
mkdir -p "$data" "$pictures"
"$build/tools/corvane-gallery" --data "$data" --write "$root/README.md"

seconds=5         # of the impulse response shown
top_khz=16        # highest frequency shown
for rt60 in "$data"/*.rt60; do
    stem=$(basename "$rt60" .rt60)
    caption=$(cat "$data/$stem.caption")
    # Raw pixels only: gnuplot draws the axes, so both panels share one style.
    sox -V1 "$data/$stem-ir.wav" -n remix 1,2 trim 0 "$seconds" rate "$((2 * top_khz))k" norm \
        spectrogram -r -x 400 -y 129 -z 80 -o "$data/$stem-spectrogram.png"
    # One decay-time scale for every picture, so they compare at a glance.
    ymax=$(awk 'BEGIN { m = 5 } $2 > m { m = $2 } END { print int(m) + (m > int(m)) }' "$data"/*.rt60)
    gnuplot <<EOF
set terminal png size 820,230 font "DejaVu Sans,9"
set output "$pictures/$stem.png"
set multiplot title "${caption//\"/\\\"}" font "DejaVu Sans,11"
set origin 0, 0
set size 0.5, 0.93
set xlabel "time (s)" offset 0, 0.5
set ylabel "frequency (kHz)" offset 1.5, 0
set xrange [0:$seconds]
set yrange [0:$top_khz]
set xtics 1
set ytics 4
plot "$data/$stem-spectrogram.png" binary filetype=png dx=$seconds.0/400 dy=$top_khz.0/129 with rgbimage notitle
set origin 0.5, 0
set size 0.25, 0.93
set logscale x
set xrange [40:20000]
set yrange [-40:0]
set xtics ("50" 50, "" 125, "200" 200, "" 500, "1k" 1000, "" 2000, "4k" 4000, "" 8000, "16k" 16000)
set ytics 10
set grid ytics
set xlabel "frequency (Hz)" offset 0, 0.5
set ylabel "level (dB)" offset 1.5, 0
plot "$data/$stem.level" with lines lw 2 lc rgb "#7a1f1f" notitle
set origin 0.75, 0
set size 0.25, 0.93
set xrange [90:11000]
set yrange [0:$ymax]
set xtics ("125" 125, "" 250, "500" 500, "" 1000, "2k" 2000, "" 4000, "8k" 8000)
set ytics 1
set xlabel "octave band (Hz)" offset 0, 0.5
set ylabel "RT60 (s)" offset 1.5, 0
plot "$rt60" with linespoints lw 2 pt 7 ps 0.8 lc rgb "#1f4e79" notitle
unset multiplot
EOF
done
echo "Table of plates: $root/README.md"
echo "Pictures:        $pictures/"

echo "Demo renders:"
"$root/tools/render-demos.sh" "$build"
