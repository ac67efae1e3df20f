#!/usr/bin/env bash
# Renders corvane-render's built-in demo phrase through every plate type of a build, at the
# default settings, into BUILD_DIR/demo/<type>.wav, and prints the files.
#   tools/render-demos.sh BUILD_DIR
set -euo pipefail
build=$1
render="$build/tools/corvane-render"
mkdir -p "$build/demo"
while read -r name; do
    [[ "$name" == *"not available"* ]] && continue
    "$render" --quiet --type "$name" --demo "$build/demo/${name,,}.wav"
    echo "  $build/demo/${name,,}.wav"
done < <("$render" --list-types)
