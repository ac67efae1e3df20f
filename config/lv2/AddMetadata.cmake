# Run after JUCE's helper has written the bundle's manifest: puts our own description beside
# it and points the manifest at it. The manifest is rewritten on every link, so this runs on
# every link too, and only ever adds one line.
# The version goes into the manifest too, where LV2 wants it (hosts choose between bundles by it
# before loading any data), and JUCE's empty maker e-mail goes: an empty IRI resolves to the
# description file itself, which hosts then show as the maker's address.
#   cmake -DBUNDLE=<dir> -DSOURCE=<corvane.ttl> -DVERSION=<x.y.z> -P AddMetadata.cmake
file(COPY_FILE "${SOURCE}" "${BUNDLE}/corvane.ttl")
file(READ "${BUNDLE}/manifest.ttl" manifest)
file(STRINGS "${SOURCE}" subject REGEX "^<[^>]+>$" LIMIT_COUNT 1)
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 1 minor)
list(GET parts 2 micro)
foreach(line "${subject} rdfs:seeAlso <corvane.ttl> ."
             "${subject} <http://lv2plug.in/ns/lv2core#minorVersion> ${minor} ; <http://lv2plug.in/ns/lv2core#microVersion> ${micro} .")
    string(FIND "${manifest}" "${line}" found)
    if(found EQUAL -1)
        file(APPEND "${BUNDLE}/manifest.ttl" "\n${line}\n")
    endif()
endforeach()

file(READ "${BUNDLE}/dsp.ttl" description)
string(REGEX REPLACE "[\t ]*foaf:mbox <> ;\n" "" cleaned "${description}")
if(NOT cleaned STREQUAL description)
    file(WRITE "${BUNDLE}/dsp.ttl" "${cleaned}")
endif()
