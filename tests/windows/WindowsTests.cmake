# The Windows artefacts from the outside (MinGW's binutils on the build machine), and the
# Windows VST 2 against the Linux one.

add_test(NAME windows_binaries_stand_alone
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/binaries_test.sh ${CMAKE_OBJDUMP}
        $<TARGET_FILE:Corvane_VST> $<TARGET_FILE:Corvane_VST3> $<TARGET_FILE:Corvane_Standalone>
        $<TARGET_FILE:corvane-render> $<TARGET_FILE:corvane_engine_tests>)

# One host source, built for both systems: the same input through both libraries, every
# output bit compared. Needs the Linux library (CORVANE_LINUX_VST2, set by tools/test-windows.sh);
# without it the test fails rather than go missing.
add_executable(corvane_vst2_render_host ${CMAKE_CURRENT_LIST_DIR}/Vst2RenderHost.cpp)
target_compile_options(corvane_vst2_render_host PRIVATE -Wno-cpp)
set(CORVANE_LINUX_VST2 "" CACHE FILEPATH "The Linux build's VST 2 library, for the comparison test")
set(linux_vst2 "${CORVANE_LINUX_VST2}")
if(NOT linux_vst2)
    set(linux_vst2 "CORVANE_LINUX_VST2-was-not-set")
endif()
add_test(NAME vst2_output_matches_linux
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/vst2_matches_linux.sh
        ${CMAKE_CURRENT_LIST_DIR}/Vst2RenderHost.cpp ${linux_vst2}
        $<TARGET_FILE:corvane_vst2_render_host> $<TARGET_FILE:Corvane_VST>
        ${CMAKE_CURRENT_BINARY_DIR}/vst2-compare ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(vst2_output_matches_linux PROPERTIES TIMEOUT 600)

# The preset menu and folders of an installed copy: run by installer_test.sh on what the
# installer put in place (tools/test-windows.sh), so not a test of this tree.
add_executable(corvane_installed_library_test ${CMAKE_CURRENT_LIST_DIR}/InstalledLibraryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../plugin/JuceTestMain.cpp)
target_link_libraries(corvane_installed_library_test PRIVATE corvane_plugin_core GTest::gtest)
