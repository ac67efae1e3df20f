# Run after JUCE's helper has written the bundle's manifest: puts the factory presets
# (corvane-lv2-presets' output) beside it and their entries at its end. The manifest is
# rewritten on every link; entries a run before left are replaced, never doubled.
#   cmake -DBUNDLE=<dir> -DPRESETS=<dir of presets.ttl and presets-manifest.ttl> -P AddPresets.cmake
set(marker "# Factory presets (generated")
file(COPY_FILE "${PRESETS}/presets.ttl" "${BUNDLE}/presets.ttl")
file(READ "${BUNDLE}/manifest.ttl" manifest)
file(READ "${PRESETS}/presets-manifest.ttl" entries)
string(FIND "${manifest}" "${marker}" found)
if(NOT found EQUAL -1)
    string(SUBSTRING "${manifest}" 0 ${found} manifest)
endif()
string(REGEX REPLACE "\n+$" "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}\n\n${entries}")
