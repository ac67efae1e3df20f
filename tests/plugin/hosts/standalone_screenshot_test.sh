#!/usr/bin/env bash
# The Standalone opens a window showing the editor: a screenshot of the X display (run under
# with_xvfb.sh) must hold the editor's picture. Usage: standalone_screenshot_test.sh APP CHECKER
set -euo pipefail
app=$1
checker=$2
source "$(dirname "$0")/../../support/missing_tool.sh"
command -v xwd > /dev/null || missing_tool "xwd is not installed (apt-get install x11-apps)"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 1; }

scratch=$(mktemp -d)
# Its own settings and preset folders, and no sound card needed.
HOME="$scratch" CORVANE_DATA_DIR="$scratch/data" "$app" > "$scratch/app.log" 2>&1 &
pid=$!
trap 'kill $pid 2> /dev/null || true; wait $pid 2> /dev/null || true; rm -rf "$scratch"' EXIT

# The window takes a moment to map and paint; look until it is there, at most 30 s.
for _ in $(seq 60); do
    sleep 0.5
    kill -0 $pid 2> /dev/null || { echo "the Standalone exited"; cat "$scratch/app.log"; exit 1; }
    xwd -root -silent > "$scratch/shot.xwd"
    if "$checker" "$scratch/shot.xwd" > "$scratch/check.log"; then
        cat "$scratch/check.log"
        exit 0
    fi
done
cat "$scratch/check.log"
echo "the editor did not appear"
exit 1
