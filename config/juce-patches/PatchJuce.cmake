# Copies files of Debian's JUCE into the build tree and patches the copies there, so Debian's
# JUCE is left as installed. Used at configure time by PatchedVst3Client.cmake and
# PatchedVst2Client.cmake, and by the test that a patch which no longer applies stops the
# configure step (tests/plugin/juce_patch_test.cmake).
#   corvane_patch_juce_files(MODULES dir DESTINATION dir SCRATCH dir FILES rel... PATCHES file...)

find_program(CORVANE_PATCH patch REQUIRED)

function(corvane_patch_juce_files)
    cmake_parse_arguments(arg "" "MODULES;DESTINATION;SCRATCH" "FILES;PATCHES" ${ARGN})

    # Patched in scratch, copied over only when it differs, so a reconfigure does not rebuild
    # the wrapper.
    file(REMOVE_RECURSE ${arg_SCRATCH})
    foreach(file IN LISTS arg_FILES)
        get_filename_component(dir ${arg_SCRATCH}/${file} DIRECTORY)
        file(COPY ${arg_MODULES}/${file} DESTINATION ${dir})
    endforeach()
    foreach(patch IN LISTS arg_PATCHES)
        # No fuzz, and an already-applied patch is an error: either means this JUCE is not the
        # one the patch was written against, and the fix must be looked at again (or dropped,
        # if JUCE now has it).
        execute_process(
            COMMAND ${CORVANE_PATCH} --batch --forward --fuzz=0 --no-backup-if-mismatch -p1
                -d ${arg_SCRATCH} -i ${patch}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to ${arg_MODULES} "
                "(JUCE ${JUCE_VERSION}):\n${output}")
        endif()
    endforeach()
    foreach(file IN LISTS arg_FILES)
        get_filename_component(dir ${arg_DESTINATION}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(COPY_FILE ${arg_SCRATCH}/${file} ${arg_DESTINATION}/${file} ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE ${arg_SCRATCH})
endfunction()
