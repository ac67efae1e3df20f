#!/usr/bin/env bash
# The same input through the Linux and the Windows VST 2 library (the latter under Wine),
# with every plate type: the output files must be equal bit for bit.
# Usage: vst2_matches_linux.sh HOST_SOURCE LINUX_SO WINDOWS_HOST WINDOWS_DLL WORKDIR EMULATOR...
set -euo pipefail
source=$1 linux_so=$2 windows_host=$3 windows_dll=$4 work=$5
shift 5
[ -f "$linux_so" ] || { echo "FAILED: no Linux VST 2 library to compare with ($linux_so; tools/test-windows.sh sets CORVANE_LINUX_VST2)"; exit 1; }
mkdir -p "$work"

c++ -std=c++17 -O2 -Wno-cpp "$source" -ldl -o "$work/linux-host"
"$work/linux-host" "$linux_so" "$work/linux.raw"
"$@" "$windows_host" "$windows_dll" "$work/windows.raw"

if cmp -s "$work/linux.raw" "$work/windows.raw"; then
    echo "$(stat -c %s "$work/linux.raw") bytes, equal"
    exit 0
fi

# Which plate types differ: each type's part of the file is the same size.
names=(Chrome Steel Cobalt Brass Copper Aluminum Unobtanium Osmium Adamantium Titanium Radium Lithium)
size=$(( $(stat -c %s "$work/linux.raw") / ${#names[@]} ))
for t in "${!names[@]}"; do
    if cmp -s <(tail -c +$((t * size + 1)) "$work/linux.raw" | head -c $size) \
              <(tail -c +$((t * size + 1)) "$work/windows.raw" | head -c $size); then
        echo "${names[$t]}: equal"
    else
        echo "${names[$t]}: differs"
    fi
done
exit 1
