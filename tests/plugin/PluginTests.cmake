# Tests that need the processor link the plug-in's shared code, so JUCE is compiled once.
add_library(corvane_plugin_for_tests INTERFACE)
target_link_libraries(corvane_plugin_for_tests INTERFACE Corvane GTest::gtest)
target_include_directories(corvane_plugin_for_tests INTERFACE
    $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(corvane_plugin_for_tests INTERFACE
    $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)

file(GLOB CORVANE_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Test*.cpp)
add_executable(corvane_plugin_tests ${CORVANE_PLUGIN_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
target_link_libraries(corvane_plugin_tests PRIVATE corvane_plugin_for_tests)
gtest_discover_tests(corvane_plugin_tests DISCOVERY_TIMEOUT 120)

# What a VST 2 host sees through the binary interface: no JUCE on the host side.
add_executable(corvane_vst2_host_test ${CMAKE_CURRENT_LIST_DIR}/hosts/Vst2HostTest.cpp)
target_link_libraries(corvane_vst2_host_test PRIVATE GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(corvane_vst2_host_test Corvane_VST)
target_compile_definitions(corvane_vst2_host_test PRIVATE
    CORVANE_VST2_PLUGIN="$<TARGET_FILE:Corvane_VST>")
gtest_discover_tests(corvane_vst2_host_test DISCOVERY_TIMEOUT 60)
