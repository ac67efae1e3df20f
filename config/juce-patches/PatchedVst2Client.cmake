# The VST 2 client's fixes, without touching Debian's JUCE: the client's translation unit and
# the wrapper it includes are copied into the build tree, the wrapper patched there, and the
# VST 2 target compiles the copy instead of Debian's. The wrapper's own includes of the
# client's utility headers reach Debian's through a link beside the copy.

include(${CMAKE_CURRENT_LIST_DIR}/PatchJuce.cmake)

get_target_property(corvane_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(corvane_vst2_unit juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp)
set(corvane_vst2_wrapper juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp)
set(corvane_juce_vst2_patches ${CMAKE_CURRENT_LIST_DIR}/vst2-rate-change-while-resumed.patch)
set(corvane_juce_vst2_patched ${CMAKE_BINARY_DIR}/juce-patched-vst2)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${corvane_juce_modules}/${corvane_vst2_unit} ${corvane_juce_modules}/${corvane_vst2_wrapper}
    ${corvane_juce_vst2_patches})

corvane_patch_juce_files(MODULES ${corvane_juce_modules} DESTINATION ${corvane_juce_vst2_patched}
    SCRATCH ${CMAKE_BINARY_DIR}/juce-patched-vst2-scratch
    FILES ${corvane_vst2_unit} ${corvane_vst2_wrapper} PATCHES ${corvane_juce_vst2_patches})
file(CREATE_LINK ${corvane_juce_modules}/juce_audio_plugin_client/utility
    ${corvane_juce_vst2_patched}/juce_audio_plugin_client/utility SYMBOLIC)

# Every format's client library lists every client source; only the VST 2 one builds this one.
get_target_property(corvane_vst2_sources juce_audio_plugin_client_VST INTERFACE_SOURCES)
list(TRANSFORM corvane_vst2_sources REPLACE ".*/juce_audio_plugin_client_VST2\\.cpp$"
    ${corvane_juce_vst2_patched}/${corvane_vst2_unit} OUTPUT_VARIABLE corvane_vst2_patched_sources)
if(corvane_vst2_patched_sources STREQUAL corvane_vst2_sources)
    message(FATAL_ERROR "JUCE's VST 2 client no longer lists juce_audio_plugin_client_VST2.cpp: "
        "${corvane_vst2_sources}")
endif()
set_target_properties(juce_audio_plugin_client_VST PROPERTIES INTERFACE_SOURCES "${corvane_vst2_patched_sources}")
