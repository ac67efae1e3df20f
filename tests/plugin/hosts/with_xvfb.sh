#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, started here and stopped after.
# Skips (77) when Xvfb is not installed, or fails where every tool is required.
set -euo pipefail
source "$(dirname "$0")/../../support/missing_tool.sh"
command -v Xvfb > /dev/null || missing_tool "Xvfb is not installed (apt-get install xvfb)"

scratch=$(mktemp -d)
# -displayfd picks a free display number and writes it once the server is ready; makes
# the default visual TrueColor (Xvfb defaults to DirectColor, whose colours go through a map).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2> /dev/null || true; wait $xvfb 2> /dev/null || true; rm -rf "$scratch"' EXIT

for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    kill -0 $xvfb 2> /dev/null || { cat "$scratch/xvfb.log"; exit 1; }
    sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

status=0
"$@" || status=$?
exit $status
