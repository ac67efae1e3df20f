# Each JUCE patch applies to Debian's JUCE as installed, and the configure step's patching
# stops with an error when the file it patches has changed or already has the fix.
#   cmake -DMODULES=dir -DWORK=dir -DPATCHES="a.patch;b.patch" -P juce_patches_test.cmake
set(patch_juce ${CMAKE_CURRENT_LIST_DIR}/../../config/juce-patches/PatchJuce.cmake)

if(MODE STREQUAL "apply")
    include(${patch_juce})
    corvane_patch_juce_files(MODULES ${MODULES} DESTINATION ${OUT} SCRATCH ${OUT}-scratch
        FILES ${FILE} PATCHES ${PATCH})
    return()
endif()

set(failures 0)
function(expect what patch modules file outcome)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DMODE=apply -DMODULES=${modules} -DFILE=${file} -DPATCH=${patch}
            -DOUT=${WORK}/${what}-out -P ${CMAKE_CURRENT_LIST_FILE}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    get_filename_component(name ${patch} NAME)
    if(outcome STREQUAL "applies" AND result EQUAL 0)
        message(STATUS "ok: ${name} applies to ${what}")
    # CMake wraps an error's text to its width, so where the line breaks fall depends on the
    # length of the paths in it.
    elseif(outcome STREQUAL "stops" AND NOT result EQUAL 0 AND output MATCHES "does[ \t\r\n]+not[ \t\r\n]+apply")
        message(STATUS "ok: ${name} stops the configure step on ${what}")
    else()
        message(STATUS "FAILED: ${name} on ${what}: expected it ${outcome}, exit ${result}:\n${output}")
        math(EXPR n "${failures} + 1")
        set(failures ${n} PARENT_SCOPE)
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
foreach(patch IN LISTS PATCHES)
    file(READ ${patch} text)
    string(REGEX MATCH "\n\\+\\+\\+ b/([^\r\n\t]+)" _ "${text}")
    set(file ${CMAKE_MATCH_1})
    # A line of the patch's context, long enough to be found in that place only. (A ; would
    # split CMake's list.)
    string(REPLACE ";" "<semicolon>" escaped "${text}")
    string(REGEX MATCHALL "\n [^\r\n]+" context_lines "${escaped}")
    set(context "")
    foreach(line IN LISTS context_lines)
        string(SUBSTRING "${line}" 2 -1 line)
        string(STRIP "${line}" stripped)
        string(LENGTH "${stripped}" length)
        if(length GREATER 20)
            string(REPLACE "<semicolon>" ";" context "${line}")
            break()
        endif()
    endforeach()
    if(file STREQUAL "" OR context STREQUAL "")
        message(FATAL_ERROR "${patch}: no target file or context line found")
    endif()

    expect(debian ${patch} ${MODULES} ${file} applies)

    file(READ ${MODULES}/${file} original)
    string(REPLACE "${context}" "${context} // changed" changed "${original}")
    if(changed STREQUAL original)
        message(FATAL_ERROR "${patch}: its context is not in ${MODULES}/${file}")
    endif()
    file(WRITE ${WORK}/changed/${file} "${changed}")
    expect(changed ${patch} ${WORK}/changed ${file} stops)

    get_filename_component(dir ${WORK}/applied/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${WORK}/debian-out/${file} ${WORK}/applied/${file})
    expect(applied ${patch} ${WORK}/applied ${file} stops)
    file(REMOVE_RECURSE ${WORK}/debian-out)
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
