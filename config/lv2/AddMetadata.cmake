# Run after JUCE's helper has written the bundle's manifest: puts our own description beside
# it and points the manifest at it. The manifest is rewritten on every link, so this runs on
# every link too, and only ever adds one line.
#   cmake -DBUNDLE=<dir> -DSOURCE=<corvane.ttl> -P AddMetadata.cmake
file(COPY_FILE "${SOURCE}" "${BUNDLE}/corvane.ttl")
file(READ "${BUNDLE}/manifest.ttl" manifest)
file(STRINGS "${SOURCE}" subject REGEX "^<[^>]+>$" LIMIT_COUNT 1)
set(line "${subject} rdfs:seeAlso <corvane.ttl> .")
string(FIND "${manifest}" "${line}" found)
if(found EQUAL -1)
    file(APPEND "${BUNDLE}/manifest.ttl" "\n${line}\n")
endif()
