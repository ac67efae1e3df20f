
file(GLOB CORVANE_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Test*.cpp)
add_executable(corvane_plugin_tests ${CORVANE_PLUGIN_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/JuceSettingsReference.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
target_link_libraries(corvane_plugin_tests PRIVATE corvane_plugin_core GTest::gtest)
target_compile_definitions(corvane_plugin_tests PRIVATE CORVANE_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TestFactoryPresets.cpp PROPERTIES COMPILE_DEFINITIONS
    "CORVANE_FACTORY_DIR=\"${CMAKE_SOURCE_DIR}/presets/Factory\";CORVANE_PRESETS_DOC=\"${CMAKE_SOURCE_DIR}/docs/presets.md\"")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TestSettingsFormats.cpp PROPERTIES COMPILE_DEFINITIONS
    "CORVANE_FACTORY_DIR=\"${CMAKE_SOURCE_DIR}/presets/Factory\"")
corvane_add_gtest(corvane_plugin_tests DISCOVERY_TIMEOUT 120)

# What a VST 2 host sees through the binary interface: no JUCE on the host side.
add_executable(corvane_vst2_host_test ${CMAKE_CURRENT_LIST_DIR}/hosts/Vst2HostTest.cpp)
target_link_libraries(corvane_vst2_host_test PRIVATE GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(corvane_vst2_host_test Corvane_VST)
target_compile_definitions(corvane_vst2_host_test PRIVATE
    CORVANE_VST2_PLUGIN="$<TARGET_FILE:Corvane_VST>")
if(TARGET corvane_vst2_presets)
    target_compile_definitions(corvane_vst2_host_test PRIVATE
        CORVANE_FACTORY_PRESETS="${CMAKE_SOURCE_DIR}/presets/Factory"
        CORVANE_VST2_PRESETS="${CMAKE_BINARY_DIR}/vst2-presets")
    add_dependencies(corvane_vst2_host_test corvane_vst2_presets)
endif()
corvane_add_gtest(corvane_vst2_host_test DISCOVERY_TIMEOUT 60)


# JUCE with its plug-in hosting switched on (VST3, and LV2 where Corvane has one), apart from
# the plug-in's own JUCE; compiled once for all the hosts below.
add_library(corvane_juce_host STATIC)
target_link_libraries(corvane_juce_host
    PRIVATE juce::juce_audio_processors
    PUBLIC juce::juce_recommended_config_flags png jpeg z)
target_compile_definitions(corvane_juce_host PUBLIC
    JUCE_PLUGINHOST_VST3=1
    $<$<NOT:$<BOOL:${WIN32}>>:JUCE_PLUGINHOST_LV2=1>
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_compile_definitions(corvane_juce_host INTERFACE $<TARGET_PROPERTY:corvane_juce_host,COMPILE_DEFINITIONS>)
target_include_directories(corvane_juce_host INTERFACE $<TARGET_PROPERTY:corvane_juce_host,INCLUDE_DIRECTORIES>)

# VST3 through JUCE's own VST3 hosting.
add_executable(corvane_vst3_host_test
    ${CMAKE_CURRENT_LIST_DIR}/hosts/Vst3HostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
target_link_libraries(corvane_vst3_host_test PRIVATE corvane_juce_host GTest::gtest)
target_compile_definitions(corvane_vst3_host_test PRIVATE
    CORVANE_VST3_LIBRARY="$<TARGET_FILE:Corvane_VST3>")
add_dependencies(corvane_vst3_host_test Corvane_VST3)
if(TARGET corvane_vst3_presets)
    # The preset files are the same on every system; the Linux tree's tool writes them.
    target_compile_definitions(corvane_vst3_host_test PRIVATE
        CORVANE_FACTORY_PRESETS="${CMAKE_SOURCE_DIR}/presets/Factory"
        CORVANE_VST3_PRESETS="${CMAKE_BINARY_DIR}/vst3-presets")
    add_dependencies(corvane_vst3_host_test corvane_vst3_presets)
elseif(CORVANE_LINUX_VST3_PRESETS)
    # The Windows tree has no preset tool: the Linux tree's files (tools/test-windows.sh).
    target_compile_definitions(corvane_vst3_host_test PRIVATE
        CORVANE_FACTORY_PRESETS="${CMAKE_SOURCE_DIR}/presets/Factory"
        CORVANE_VST3_PRESETS="${CORVANE_LINUX_VST3_PRESETS}")
endif()
corvane_add_gtest(corvane_vst3_host_test DISCOVERY_TIMEOUT 120)

# The same hosting with counting allocation functions, in a binary of its own because they
# replace the global ones. Exported, so the plug-in's library binds them rather than
# libstdc++'s. Not on Windows: there the plug-in carries its own static runtime, which no
# host can reach.
if(NOT WIN32)
    add_executable(corvane_vst3_alloc_test
        ${CMAKE_CURRENT_LIST_DIR}/hosts/Vst3AllocationTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../support/AllocationCounter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
    target_link_libraries(corvane_vst3_alloc_test PRIVATE corvane_juce_host GTest::gtest ${CMAKE_DL_LIBS})
    target_compile_definitions(corvane_vst3_alloc_test PRIVATE
        CORVANE_VST3_LIBRARY="$<TARGET_FILE:Corvane_VST3>")
    set_target_properties(corvane_vst3_alloc_test PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(corvane_vst3_alloc_test Corvane_VST3)
    corvane_add_gtest(corvane_vst3_alloc_test DISCOVERY_TIMEOUT 120)
endif()

# The rest needs Linux: LV2 (not built for Windows), Ardour, Xvfb, the font package.
if(WIN32)
    return()
endif()

# The JUCE patches apply to Debian's JUCE, and a patch that no longer applies stops the
# configure step.
file(GLOB CORVANE_JUCE_PATCHES ${CMAKE_SOURCE_DIR}/config/juce-patches/*.patch)
get_target_property(corvane_juce_modules_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
add_test(NAME juce_patches_apply_or_stop_the_configure
    COMMAND ${CMAKE_COMMAND} -DMODULES=${corvane_juce_modules_dir} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/juce-patches-test
        "-DPATCHES=${CORVANE_JUCE_PATCHES}" -P ${CMAKE_CURRENT_LIST_DIR}/juce_patches_test.cmake)

# An LV2 host on lilv: reads the ports, drives them, saves and restores states (an old JUCE-based
# one too), lists and applies the factory presets, and renders as corvane-render does.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(corvane_lv2_host_test ${CMAKE_CURRENT_LIST_DIR}/hosts/Lv2HostTest.cpp)
target_link_libraries(corvane_lv2_host_test PRIVATE PkgConfig::LILV corvane_engine GTest::gtest GTest::gtest_main)
target_include_directories(corvane_lv2_host_test PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2)
add_dependencies(corvane_lv2_host_test Corvane_LV2 corvane-render)
target_compile_definitions(corvane_lv2_host_test PRIVATE
    CORVANE_LV2_BUNDLE="$<TARGET_FILE_DIR:Corvane_LV2>"
    CORVANE_RENDER="$<TARGET_FILE:corvane-render>"
    CORVANE_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures"
    CORVANE_FACTORY_DIR="${CMAKE_SOURCE_DIR}/presets/Factory")
corvane_add_gtest(corvane_lv2_host_test DISCOVERY_TIMEOUT 60)

# Ardour's scanners and session tool load the plug-ins, whose JUCE opens an X display (":0"
# when DISPLAY is unset): a private one, since another program's server may go away mid-run
# and take the host with it.
set(CORVANE_PRIVATE_DISPLAY ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh)

# Ardour's scanners: an independent host reads our identity from both binaries.
add_test(NAME ardour_scanners_find_corvane
    COMMAND ${CORVANE_PRIVATE_DISPLAY} ${CMAKE_CURRENT_LIST_DIR}/hosts/ardour_scan_test.sh
        $<TARGET_FILE:Corvane_VST>
        "$<TARGET_FILE_DIR:Corvane_VST3>/../../../Corvane.vst3")
set_tests_properties(ardour_scanners_find_corvane PROPERTIES SKIP_RETURN_CODE 77)

# Ardour as the host of the LV2: the twelve controls in plain units, every factory preset
# listed by name, one loaded and its values shown.
add_test(NAME ardour_lists_the_factory_presets
    COMMAND ${CORVANE_PRIVATE_DISPLAY} ${CMAKE_CURRENT_LIST_DIR}/hosts/ardour_presets_test.sh
        $<TARGET_FILE_DIR:Corvane_LV2> ${CMAKE_SOURCE_DIR}/presets/Factory)
set_tests_properties(ardour_lists_the_factory_presets PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# Ardour exports the same range twice through the VST3 and the LV2: the same bits each time.
add_test(NAME ardour_exports_twice_the_same_bits
    COMMAND ${CORVANE_PRIVATE_DISPLAY} ${CMAKE_CURRENT_LIST_DIR}/hosts/ardour_bounce_test.sh
        $<TARGET_FILE_DIR:Corvane_LV2> "$<TARGET_FILE_DIR:Corvane_VST3>/../../../Corvane.vst3")
set_tests_properties(ardour_exports_twice_the_same_bits PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE)

# jalv's console on a private JACK server: the controls in plain units, `set decay 4` heard.
add_test(NAME jalv_console_sets_decay_by_name
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/jalv_console_test.sh $<TARGET_FILE_DIR:Corvane_LV2>)
set_tests_properties(jalv_console_sets_decay_by_name PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# Audacity applies the VST 2 and the LV2 to a 48 kHz file through its scripting pipe, under a
# private Xvfb: the exports null against corvane-render at that rate.
add_test(NAME audacity_renders_at_the_projects_rate
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh ${CMAKE_CURRENT_LIST_DIR}/hosts/audacity_test.sh
        $<TARGET_FILE:Corvane_VST> $<TARGET_FILE_DIR:Corvane_LV2> $<TARGET_FILE:corvane-render>
        ${CMAKE_CURRENT_BINARY_DIR}/audacity-test)
set_tests_properties(audacity_renders_at_the_projects_rate PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# The settings-document fuzzer, in a clang build of its own.
include(${CMAKE_CURRENT_LIST_DIR}/../fuzz/Fuzz.cmake)

# The embedded typeface can be made again from the Debian font package, byte for byte.
add_test(NAME typeface_data_regenerates_from_debian_font
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/typeface_regenerates.sh
        $<TARGET_FILE:corvane-typeface-gen> ${CMAKE_SOURCE_DIR})
set_tests_properties(typeface_data_regenerates_from_debian_font PROPERTIES SKIP_RETURN_CODE 77)

# The tests above skip when a tool is missing, but the test command (CORVANE_REQUIRE_TOOLS=1)
# counts a missing tool as a failure.
add_test(NAME missing_tool_skips_unless_required
    COMMAND bash -c ". \"$0\"; (CORVANE_REQUIRE_TOOLS=0 missing_tool xyz) > /dev/null; [ $? -eq 77 ] || exit 1; (CORVANE_REQUIRE_TOOLS=1 missing_tool xyz); [ $? -eq 1 ]"
        ${CMAKE_CURRENT_LIST_DIR}/../support/missing_tool.sh)

# A real window: the Standalone under a private Xvfb, checked from a screenshot.
add_executable(corvane_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/hosts/ScreenshotCheck.cpp)
add_test(NAME standalone_shows_the_editor
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh
        ${CMAKE_CURRENT_LIST_DIR}/hosts/standalone_screenshot_test.sh
        $<TARGET_FILE:Corvane_Standalone> $<TARGET_FILE:corvane_screenshot_check>)
set_tests_properties(standalone_shows_the_editor PROPERTIES SKIP_RETURN_CODE 77 LABELS "slow;display" TIMEOUT 90)

# The help line and the clipboard need a pointer and a display: the editor in a window on a
# private Xvfb server.
add_executable(corvane_editor_window_tests
    ${CMAKE_CURRENT_LIST_DIR}/window/TestHelpLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
target_link_libraries(corvane_editor_window_tests PRIVATE corvane_plugin_core GTest::gtest X11)
target_include_directories(corvane_editor_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME editor_help_line_and_clipboard
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh $<TARGET_FILE:corvane_editor_window_tests>)
# The clipboard's desktop libraries keep a cache in the home folder: a private one here.
set_tests_properties(editor_help_line_and_clipboard PROPERTIES SKIP_RETURN_CODE 77 LABELS "display" TIMEOUT 120
    ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/editor-window-cache")

# The VST3 and LV2 editors in a JUCE-based host, opened and closed in windows on a private
# Xvfb display.
add_executable(corvane_editor_host_test
    ${CMAKE_CURRENT_LIST_DIR}/hosts/EditorHostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
target_link_libraries(corvane_editor_host_test PRIVATE corvane_juce_host GTest::gtest X11)
target_compile_definitions(corvane_editor_host_test PRIVATE
    CORVANE_VST3_LIBRARY="$<TARGET_FILE:Corvane_VST3>"
    CORVANE_LV2_BUNDLE="$<TARGET_FILE_DIR:Corvane_LV2>"
    CORVANE_LV2_URI="${CORVANE_LV2_URI}")
add_dependencies(corvane_editor_host_test Corvane_VST3 Corvane_LV2)
add_test(NAME hosted_editors_open_and_close
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh $<TARGET_FILE:corvane_editor_host_test>)
set_tests_properties(hosted_editors_open_and_close PROPERTIES SKIP_RETURN_CODE 77 LABELS "slow;display" TIMEOUT 300)

# The LV2 UI in a small host of our own (no JUCE, no instance access) on a private Xvfb display.
add_executable(corvane_lv2_ui_test ${CMAKE_CURRENT_LIST_DIR}/hosts/Lv2UiTest.cpp)
target_include_directories(corvane_lv2_ui_test PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2 ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(corvane_lv2_ui_test PRIVATE GTest::gtest GTest::gtest_main X11 Xtst ${CMAKE_DL_LIBS})
add_dependencies(corvane_lv2_ui_test Corvane_LV2)
target_compile_definitions(corvane_lv2_ui_test PRIVATE CORVANE_LV2_BUNDLE="$<TARGET_FILE_DIR:Corvane_LV2>")
add_test(NAME lv2_ui_embeds_the_editor
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh $<TARGET_FILE:corvane_lv2_ui_test>)
set_tests_properties(lv2_ui_embeds_the_editor PROPERTIES SKIP_RETURN_CODE 77 LABELS "display" TIMEOUT 120
    ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/lv2-ui-cache")

# The DSP library a host loads for audio carries no GUI library.
add_test(NAME lv2_dsp_links_no_gui_library
    COMMAND sh -c "ldd \"$0\" > \"$1\" && ! grep -Ei 'libX|xcb|freetype|png|jpeg|gtk|gdk|cairo|GL|fontconfig|curl' \"$1\" && ! nm -D --defined-only \"$0\" | grep -q juce"
        $<TARGET_FILE:Corvane_LV2> ${CMAKE_CURRENT_BINARY_DIR}/lv2-dsp-ldd.txt)

# The test programs and the build's LV2 description tool write only into folders of their own:
# run in a home like a new user's, they leave its ~/.local/share as it was.
add_test(NAME test_programs_leave_the_home_data_folder_alone
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/hosts/with_xvfb.sh ${CMAKE_CURRENT_LIST_DIR}/home_untouched_test.sh
        $<TARGET_FILE:corvane-lv2-turtle> ${CMAKE_SOURCE_DIR}/presets/Factory
        $<TARGET_FILE:corvane_plugin_tests> $<TARGET_FILE:corvane_vst2_host_test>
        $<TARGET_FILE:corvane_vst3_host_test> $<TARGET_FILE:corvane_vst3_alloc_test>
        $<TARGET_FILE:corvane_lv2_host_test> $<TARGET_FILE:corvane_editor_window_tests>
        $<TARGET_FILE:corvane_editor_host_test> $<TARGET_FILE:corvane_lv2_ui_test>)
set_tests_properties(test_programs_leave_the_home_data_folder_alone PROPERTIES
    SKIP_RETURN_CODE 77 LABELS display TIMEOUT 300)
