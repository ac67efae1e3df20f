# The plug-in's identity and formats, handed to JUCE's plug-in clients.

juce_set_vst2_sdk_path(${CMAKE_CURRENT_LIST_DIR}/vst2)

set(CORVANE_LV2_URI "urn:orrery-audio:corvane")
set(CORVANE_MAKER "Orrery Audio")
set(CORVANE_WEBSITE "https://orrery-audio.invalid")

# JUCE writes an LV2 bundle's manifest by loading the built module, which a cross build cannot.
set(CORVANE_FORMATS VST VST3 LV2 Standalone)
if(WIN32)
    list(REMOVE_ITEM CORVANE_FORMATS LV2)
endif()

# JUCE's LV2 manifest helper as JUCE makes it (it makes none when the target exists), plus
# a private data folder for the plug-in it loads (lv2/HelperDataFolder.cpp).
if(NOT WIN32)
    get_target_property(CORVANE_JUCE_MODULES juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    add_executable(juce_lv2_helper
        ${CORVANE_JUCE_MODULES}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp
        ${CMAKE_CURRENT_LIST_DIR}/lv2/HelperDataFolder.cpp)
    add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
    target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
    target_compile_definitions(juce_lv2_helper PRIVATE
        CORVANE_HELPER_DATA_DIR="${CMAKE_CURRENT_BINARY_DIR}/lv2-helper-data-absent")
    set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    find_package(Threads REQUIRED)
    target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif()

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
    LV2URI ${CORVANE_LV2_URI}
    COPY_PLUGIN_AFTER_BUILD FALSE)

juce_generate_juce_header(Corvane)

# JUCE's VST3 client allocates on the audio thread; it is compiled against a patched header.
include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/PatchedVst3Client.cmake)
# JUCE's VST 2 client ignores a rate change while resumed; it is compiled from a patched copy.
include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/PatchedVst2Client.cmake)

# LV2 hosts sort and credit plug-ins by metadata JUCE's generated description lacks; ours
# goes into the bundle beside it, after JUCE's helper has written the manifest.
if(TARGET Corvane_LV2)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/lv2/corvane.ttl.in ${CMAKE_CURRENT_BINARY_DIR}/corvane.ttl @ONLY)
    add_custom_command(TARGET Corvane_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:Corvane_LV2> -DSOURCE=${CMAKE_CURRENT_BINARY_DIR}/corvane.ttl
            -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/lv2/AddMetadata.cmake
        VERBATIM)
    set_property(TARGET Corvane_LV2 APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvane.ttl)
endif()

# The factory presets in the bundle, for hosts' own preset lists: generated from the files the
# editor's menu lists (tools/CorvaneLv2Presets.cpp), so there is one source.
if(TARGET Corvane_LV2)
    file(GLOB_RECURSE CORVANE_FACTORY_PRESETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/presets/Factory/*.opreset)
    set(CORVANE_LV2_PRESETS ${CMAKE_CURRENT_BINARY_DIR}/lv2-presets)
    add_custom_command(OUTPUT ${CORVANE_LV2_PRESETS}/presets.ttl ${CORVANE_LV2_PRESETS}/presets-manifest.ttl
        COMMAND corvane-lv2-presets ${CMAKE_SOURCE_DIR}/presets/Factory ${CORVANE_LV2_PRESETS}
        DEPENDS corvane-lv2-presets ${CORVANE_FACTORY_PRESETS}
        VERBATIM)
    add_custom_target(corvane_lv2_presets
        DEPENDS ${CORVANE_LV2_PRESETS}/presets.ttl ${CORVANE_LV2_PRESETS}/presets-manifest.ttl)
    add_dependencies(Corvane_LV2 corvane_lv2_presets)
    add_custom_command(TARGET Corvane_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:Corvane_LV2> -DPRESETS=${CORVANE_LV2_PRESETS}
            -P ${CMAKE_CURRENT_LIST_DIR}/lv2/AddPresets.cmake
        VERBATIM)
    set_property(TARGET Corvane_LV2 APPEND PROPERTY LINK_DEPENDS
        ${CORVANE_LV2_PRESETS}/presets.ttl ${CORVANE_LV2_PRESETS}/presets-manifest.ttl)
endif()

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
        JucePlugin_LV2URI="${CORVANE_LV2_URI}"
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
if(TARGET Corvane_LV2)
    add_custom_command(TARGET Corvane_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${CORVANE_FONT_LICENCE} "$<TARGET_FILE_DIR:Corvane_LV2>/")
endif()

# LV2: our entry point wraps JUCE's (renamed in its client's translation unit only), so a
# host's patch:Get is answered with the current values.
if(TARGET Corvane_LV2)
    target_sources(Corvane_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2/Lv2Entry.cpp)
    get_target_property(corvane_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    foreach(source IN LISTS corvane_lv2_sources)
        if(source MATCHES "juce_audio_plugin_client_LV2\\.cpp$")
            set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS lv2_descriptor=juceLv2Descriptor)
        endif()
    endforeach()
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
