# The LV2 bundle: corvane_dsp.so (the engine and the settings document, no JUCE), corvane_ui.so
# (the editor), and a description generated from the parameter table and the factory presets.

set(CORVANE_LV2_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Corvane_artefacts/${CMAKE_BUILD_TYPE}/LV2/Corvane.lv2)

add_library(Corvane_LV2 MODULE ${CMAKE_SOURCE_DIR}/plugin/lv2/Lv2Plugin.cpp)
target_include_directories(Corvane_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2)
target_link_libraries(Corvane_LV2 PRIVATE corvane_engine)
target_compile_options(Corvane_LV2 PRIVATE -Wall -Wextra)
target_link_options(Corvane_LV2 PRIVATE -Wl,--no-undefined)
set_target_properties(Corvane_LV2 PROPERTIES PREFIX "" OUTPUT_NAME corvane_dsp
    LIBRARY_OUTPUT_DIRECTORY ${CORVANE_LV2_BUNDLE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(Corvane_LV2_UI MODULE ${CMAKE_SOURCE_DIR}/plugin/lv2/Lv2Ui.cpp)
target_include_directories(Corvane_LV2_UI PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2)
target_link_libraries(Corvane_LV2_UI PRIVATE corvane_plugin_core)
set_target_properties(Corvane_LV2_UI PROPERTIES PREFIX "" OUTPUT_NAME corvane_ui
    LIBRARY_OUTPUT_DIRECTORY ${CORVANE_LV2_BUNDLE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(Corvane_LV2 Corvane_LV2_UI)

add_executable(corvane-lv2-turtle ${CMAKE_SOURCE_DIR}/tools/CorvaneLv2Turtle.cpp)
target_include_directories(corvane-lv2-turtle PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2)
target_link_libraries(corvane-lv2-turtle PRIVATE corvane_engine)

add_custom_command(OUTPUT ${CORVANE_LV2_BUNDLE_DIR}/manifest.ttl ${CORVANE_LV2_BUNDLE_DIR}/dsp.ttl
        ${CORVANE_LV2_BUNDLE_DIR}/ui.ttl ${CORVANE_LV2_BUNDLE_DIR}/presets.ttl
    COMMAND corvane-lv2-turtle ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/presets/Factory ${CORVANE_LV2_BUNDLE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CORVANE_FONT_LICENCE} ${CORVANE_LV2_BUNDLE_DIR}/
    DEPENDS corvane-lv2-turtle ${CORVANE_FACTORY_PRESET_FILES} ${CORVANE_FONT_LICENCE}
    VERBATIM)
add_custom_target(corvane_lv2_turtle DEPENDS ${CORVANE_LV2_BUNDLE_DIR}/manifest.ttl)
add_dependencies(Corvane_LV2 corvane_lv2_turtle)

configure_file(${CMAKE_CURRENT_LIST_DIR}/corvane.ttl.in ${CORVANE_LV2_BUNDLE_DIR}/corvane.ttl @ONLY)
