# The plug-in's identity and formats, handed to JUCE's plug-in clients.

juce_set_vst2_sdk_path(${CMAKE_CURRENT_LIST_DIR}/vst2)

set(CORVANE_LV2_URI "urn:orrery-audio:corvane")
set(CORVANE_MAKER "Orrery Audio")
set(CORVANE_WEBSITE "https://orrery-audio.invalid")

# The LV2 is our own (config/lv2/Lv2.cmake), not JUCE's client.
set(CORVANE_FORMATS VST VST3 Standalone)

juce_add_plugin(Corvane
    PRODUCT_NAME "Corvane"
    COMPANY_NAME "${CORVANE_MAKER}"
    COMPANY_WEBSITE "${CORVANE_WEBSITE}"
    VERSION 1.6.3
    PLUGIN_MANUFACTURER_CODE Orry
    PLUGIN_CODE Crvp
    FORMATS ${CORVANE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST2_CATEGORY kPlugCategEffect
    VST3_CATEGORIES Fx Reverb
    COPY_PLUGIN_AFTER_BUILD FALSE)

juce_generate_juce_header(Corvane)

# JUCE's VST3 client allocates on the audio thread; it is compiled against a patched header.
include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/PatchedVst3Client.cmake)
# JUCE's VST 2 client ignores a rate change while resumed; it is compiled from a patched copy.
include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/PatchedVst2Client.cmake)

file(GLOB CORVANE_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)
target_sources(Corvane PRIVATE ${CORVANE_PLUGIN_SOURCES})

target_include_directories(Corvane PUBLIC
    ${CMAKE_SOURCE_DIR}/plugin
    ${CMAKE_SOURCE_DIR}/editor)

target_compile_definitions(Corvane
    PUBLIC
        JucePlugin_PreferredChannelConfigurations={2,2},{1,2},{1,1}
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(Corvane
    PRIVATE
        juce::juce_audio_utils
    PUBLIC
        corvane_engine
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Tools and tests that drive the processor directly link its shared code, so JUCE is
# compiled once for everything.
add_library(corvane_plugin_core INTERFACE)
target_link_libraries(corvane_plugin_core INTERFACE Corvane)
target_include_directories(corvane_plugin_core INTERFACE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(corvane_plugin_core INTERFACE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)

# The embedded typeface's licence travels inside the bundles; tools/run.sh installs it for
# the VST 2 library and the Standalone.
set(CORVANE_FONT_LICENCE ${CMAKE_SOURCE_DIR}/editor/fonts/LeagueSpartan-OFL.txt)
add_custom_command(TARGET Corvane_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:Corvane_VST3>/../Resources"
    COMMAND ${CMAKE_COMMAND} -E copy ${CORVANE_FONT_LICENCE} "$<TARGET_FILE_DIR:Corvane_VST3>/../Resources/")
# The LV2: a DSP library without JUCE and the editor as its UI library.
if(NOT WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2.cmake)
endif()

if(WIN32)
    # Debian's JUCE decodes pictures with the system's libpng and libjpeg (built static by
    # tools/build-windows-deps.sh) and compresses with its zlib.
    target_link_libraries(Corvane PUBLIC png jpeg z)
    # A host looks for Corvane.dll, not CMake's libCorvane.dll.
    set_target_properties(Corvane_VST PROPERTIES PREFIX "")
    corvane_add_version_resource(Corvane_VST "Corvane plate reverb (VST 2)" Corvane.dll VFT_DLL)
    corvane_add_version_resource(Corvane_VST3 "Corvane plate reverb (VST3)" Corvane.vst3 VFT_DLL)
endif()
