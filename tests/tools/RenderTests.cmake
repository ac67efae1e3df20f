add_executable(corvane_render_tests
    ${CMAKE_CURRENT_LIST_DIR}/RenderCliTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../plugin/JuceTestMain.cpp)
target_link_libraries(corvane_render_tests PRIVATE corvane_plugin_core GTest::gtest)
target_compile_definitions(corvane_render_tests PRIVATE CORVANE_RENDER="$<TARGET_FILE:corvane-render>")
add_dependencies(corvane_render_tests corvane-render)
corvane_add_gtest(corvane_render_tests DISCOVERY_TIMEOUT 60)
