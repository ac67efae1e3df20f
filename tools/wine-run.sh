#!/bin/sh
# Runs a Windows program under Wine in a private prefix (made on first use), so the tests
# neither read nor change the user's ~/.wine. Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
set -eu
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix" WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs while the prefix is made, and no menu entries.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe="
# Wine links the prefix's Desktop, Documents and the like to the home folder and keeps menus
# and caches there: a home of its own beside the prefix.
export HOME="$prefix-home"
mkdir -p "$HOME"
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    # Tests start in parallel; one of them makes the prefix, the others wait for it.
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            # Wine's own processes outlive this one; they must not hold the lock.
            wineboot -i >/dev/null 2>&1 9>&- || true
            wineserver -w 9>&-
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
