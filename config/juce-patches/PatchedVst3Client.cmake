# The VST3 client's fixes, without touching Debian's JUCE: the header they are in is copied
# into the build tree, patched there, and put first on the VST3 target's include path. Only
# the VST3 wrapper's translation unit includes it in the plug-in (the shared code hosts no
# VST3s, JUCE_PLUGINHOST_VST3 is off), so no other copy of its inline code is linked beside it.
# Were Debian's header ever included too, its #pragma once would not stop the copy's and the
# build would fail on the redefinitions rather than quietly link the unpatched one.

include(${CMAKE_CURRENT_LIST_DIR}/PatchJuce.cmake)

get_target_property(corvane_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(corvane_vst3_common juce_audio_processors/format_types/juce_VST3Common.h)
set(corvane_juce_vst3_patches ${CMAKE_CURRENT_LIST_DIR}/vst3-channel-mapping-by-reference.patch)
set(corvane_juce_patched ${CMAKE_BINARY_DIR}/juce-patched)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${corvane_juce_modules}/${corvane_vst3_common} ${corvane_juce_vst3_patches})

corvane_patch_juce_files(MODULES ${corvane_juce_modules} DESTINATION ${corvane_juce_patched}
    SCRATCH ${CMAKE_BINARY_DIR}/juce-patched-scratch
    FILES ${corvane_vst3_common} PATCHES ${corvane_juce_vst3_patches})

target_include_directories(Corvane_VST3 BEFORE PRIVATE ${corvane_juce_patched})
