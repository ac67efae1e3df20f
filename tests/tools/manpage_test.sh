#!/usr/bin/env bash
# corvane-render's manual page renders without a single groff warning and documents every
# option the program's --help lists.
set -u
page="$1"; render="$2"
command -v man >/dev/null || { echo "FAILED: man is missing (tools/install-deps.sh installs man-db)"; exit 1; }
command -v groff >/dev/null || { echo "FAILED: groff is missing (tools/install-deps.sh installs groff-base)"; exit 1; }

failures=0
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
if [ -z "$warnings" ]; then echo "ok: man -l renders without warnings"; else echo "FAILED: warnings:"; echo "$warnings"; failures=$((failures + 1)); fi

text=$(LC_ALL=C MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | col -b)
grep -q "^NAME" <<<"$text" || { echo "FAILED: the page has no NAME section"; failures=$((failures + 1)); }

options=$("$render" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "FAILED: no options found in --help"; exit 1; }
count=0
for option in $options; do
    count=$((count + 1))
    if ! grep -q -- "$option\b" <<<"$text"; then echo "FAILED: $option is not in the manual page"; failures=$((failures + 1)); fi
done
echo "$count options of --help checked, $failures failures"
[ "$failures" -eq 0 ]
