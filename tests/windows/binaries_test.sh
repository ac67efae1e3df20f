#!/bin/sh
# What a Windows user gets: no MinGW runtime DLLs to ship beside the binaries, a version
# resource in each, VSTPluginMain the only export of the VST 2 library (the first argument
# after objdump), and no 32-byte-aligned vector moves (MinGW keeps the stack only 16-byte
# aligned, so an aligned AVX spill would fault).
# Usage: binaries_test.sh OBJDUMP VST2_DLL OTHER_BINARY...
set -eu
objdump=$1
shift
strings=${objdump%objdump}strings
vst2=$1
status=0

for f in "$@"; do
    name=$(basename "$f")
    runtime=$("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' \
        | grep -iE '^(libstdc\+\+|libgcc|libwinpthread|zlib|libz|libpng|libjpeg)' || true)
    if [ -n "$runtime" ]; then
        echo "$name needs DLLs that are not part of Windows: $runtime"
        status=1
    fi
    case "$f" in
        *corvane_engine_tests*) ;;
        *)
            if ! "$strings" -e l "$f" | grep -qx 'FileVersion'; then
                echo "$name has no version resource"
                status=1
            fi ;;
    esac
    aligned=$("$objdump" -d --no-show-raw-insn "$f" \
        | grep -E '[[:space:]]v(movaps|movapd|movdqa|movdqa32|movdqa64|movntdqa)[[:space:]].*%[yz]mm' || true)
    if [ -n "$aligned" ]; then
        echo "$name has 32-byte-aligned vector moves:"
        echo "$aligned" | head -5
        status=1
    fi
done

exports=$("$objdump" -p "$vst2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
if [ "$exports" != "VSTPluginMain" ]; then
    echo "$(basename "$vst2") exports: $exports (only VSTPluginMain expected)"
    status=1
fi

[ $status -eq 0 ] && echo "$# binaries checked"
exit $status
