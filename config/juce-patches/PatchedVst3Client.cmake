# The VST3 client's fixes, without touching Debian's JUCE: the header they are in is copied
# into the build tree, patched there, and put first on the VST3 target's include path. Only
# the VST3 wrapper's translation unit includes it in the plug-in (the shared code hosts no
# VST3s, JUCE_PLUGINHOST_VST3 is off), so no other copy of its inline code is linked beside it.
# Were Debian's header ever included too, its #pragma once would not stop the copy's and the
# build would fail on the redefinitions rather than quietly link the unpatched one.

find_program(CORVANE_PATCH patch REQUIRED)

get_target_property(corvane_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(corvane_vst3_common juce_audio_processors/format_types/juce_VST3Common.h)
set(corvane_juce_vst3_patches ${CMAKE_CURRENT_LIST_DIR}/vst3-channel-mapping-by-reference.patch)
set(corvane_juce_patched ${CMAKE_BINARY_DIR}/juce-patched)
set(corvane_juce_scratch ${CMAKE_BINARY_DIR}/juce-patched-scratch)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${corvane_juce_modules}/${corvane_vst3_common} ${corvane_juce_vst3_patches})

# Patched in scratch, copied over only when it differs, so a reconfigure does not rebuild
# the wrapper.
file(REMOVE_RECURSE ${corvane_juce_scratch})
get_filename_component(corvane_scratch_dir ${corvane_juce_scratch}/${corvane_vst3_common} DIRECTORY)
file(COPY ${corvane_juce_modules}/${corvane_vst3_common} DESTINATION ${corvane_scratch_dir})
foreach(corvane_patch IN LISTS corvane_juce_vst3_patches)
    # No fuzz, and an already-applied patch is an error: either means this JUCE is not the one
    # the patch was written against, and the fix must be looked at again (or dropped, if
    # JUCE now has it).
    execute_process(
        COMMAND ${CORVANE_PATCH} --batch --forward --fuzz=0 --no-backup-if-mismatch -p1
            -d ${corvane_juce_scratch} -i ${corvane_patch}
        RESULT_VARIABLE corvane_patch_result
        OUTPUT_VARIABLE corvane_patch_output
        ERROR_VARIABLE corvane_patch_output)
    if(NOT corvane_patch_result EQUAL 0)
        message(FATAL_ERROR "${corvane_patch} does not apply to ${corvane_juce_modules} "
            "(JUCE ${JUCE_VERSION}):\n${corvane_patch_output}")
    endif()
endforeach()
get_filename_component(corvane_patched_dir ${corvane_juce_patched}/${corvane_vst3_common} DIRECTORY)
file(MAKE_DIRECTORY ${corvane_patched_dir})
file(COPY_FILE ${corvane_juce_scratch}/${corvane_vst3_common} ${corvane_juce_patched}/${corvane_vst3_common}
    ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE ${corvane_juce_scratch})

target_include_directories(Corvane_VST3 BEFORE PRIVATE ${corvane_juce_patched})
