# A libFuzzer target for the two readers of outside documents: host state and preset text.
# Needs clang, in a build of its own (tools/test.sh configures it as build-fuzz).
include(CMakeDependentOption)
cmake_dependent_option(CORVANE_FUZZ "Build the settings-document fuzzer (clang only)" OFF
    "CMAKE_CXX_COMPILER_ID STREQUAL Clang" OFF)

if(CORVANE_FUZZ)
    # JUCE compiles inside the plug-in's shared code, so its XML and string readers are
    # instrumented too; everything linking that code (the processor tests among it) runs
    # under AddressSanitizer and UndefinedBehaviorSanitizer.
    set(CORVANE_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(Corvane PUBLIC ${CORVANE_FUZZ_FLAGS})
    target_link_options(Corvane PUBLIC -fsanitize=address,undefined)
    # The engine stays uninstrumented: its own tests run under the sanitizers, and its
    # per-type rebuilds would slow every input tenfold.

    # The settings reader takes the fuzzed input itself, so it gets the sanitizers too.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/SettingsDocument.cpp DIRECTORY ${CMAKE_SOURCE_DIR}
        PROPERTIES COMPILE_OPTIONS "-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer")
    target_link_options(corvane_engine INTERFACE -fsanitize=address,undefined)

    add_executable(corvane_settings_fuzzer ${CMAKE_CURRENT_LIST_DIR}/SettingsFuzzer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../plugin/JuceSettingsReference.cpp)
    target_include_directories(corvane_settings_fuzzer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../plugin)
    target_link_libraries(corvane_settings_fuzzer PRIVATE corvane_plugin_core)
    target_link_options(corvane_settings_fuzzer PRIVATE -fsanitize=fuzzer)
endif()

if(CORVANE_FUZZ)
    # The audio path: scripts of host events played to the processor, checked block by block.
    # Its guidance needs the engine's branches, so the engine gets the coverage hooks (not the
    # sanitizers, which its own tests run under and which would slow every block).
    target_compile_options(corvane_engine PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(corvane_audio_fuzzer ${CMAKE_CURRENT_LIST_DIR}/AudioFuzzer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../support/AllocationCounter.cpp)
    target_link_libraries(corvane_audio_fuzzer PRIVATE corvane_plugin_core)
    target_link_options(corvane_audio_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
