#!/usr/bin/env bash
# The test programs keep to folders of their own: run in a home like a new user's, where
# ~/.local/share exists and holds nothing of ours (the plug-in makes its preset folders there
# when that folder exists), they must leave it as it was. Checked after each program, to
# name the one that wrote. Run under with_xvfb.sh: some open windows. The build takes part
# too: the LV2 description tool writes a bundle's description, here into a scratch bundle.
#   tests/plugin/home_untouched_test.sh LV2_TURTLE_TOOL FACTORY_FOLDER PROGRAM...
set -u
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
home="$scratch/home"
mkdir -p "$home/.local/share"
listing() { (cd "$home/.local/share" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort); }
before=$(listing)
helper=$1 factory=$2
shift 2
mkdir -p "$scratch/bundle"
failures=0
for program in "$helper" "$@"; do
    args=()
    [ "$program" != "$helper" ] || args=(1.0.0 "$factory" "$scratch/bundle")
    (cd "$scratch/bundle" && env -u CORVANE_DATA_DIR -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
        HOME="$home" "$program" "${args[@]}") > "$scratch/log" 2>&1
    status=$?
    name=$(basename "$program")
    if [ $status -ne 0 ]; then
        echo "FAILED: $name exited with status $status:"; tail -n 20 "$scratch/log"
        failures=$((failures + 1))
    fi
    after=$(listing)
    if [ "$after" != "$before" ]; then
        echo "FAILED: $name wrote into the home's data folder:"
        diff <(echo "$before") <(echo "$after") | sed -n 's/^> /  /p'
        failures=$((failures + 1))
        rm -rf "$home/.local/share" && mkdir -p "$home/.local/share"
        before=$(listing)
    else
        echo "ok: $name leaves ~/.local/share alone"
    fi
done
[ "$failures" -eq 0 ]
