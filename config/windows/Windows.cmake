# The Windows x64 build (config/toolchain-mingw64.cmake): where the cross build finds what
# Debian has no MinGW package of, and how its test programs run.

set(CORVANE_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix of the libraries tools/build-windows-deps.sh built")
if(NOT EXISTS "${CORVANE_WINDOWS_DEPS}/include/jpeglib.h")
    message(FATAL_ERROR "No Windows libraries in ${CORVANE_WINDOWS_DEPS}: run tools/build-windows-deps.sh first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${CORVANE_WINDOWS_DEPS}")

# JUCE's CMake support is the build machine's (Debian's juceaide runs natively); the find
# root rules would hide it.
if(NOT JUCE_DIR)
    file(GLOB corvane_juce_dirs /usr/lib/*/cmake/JUCE-7.0.5)
    list(GET corvane_juce_dirs 0 corvane_juce_dir)
    set(JUCE_DIR "${corvane_juce_dir}" CACHE PATH "Debian's JUCE CMake support")
endif()

# libpng, libjpeg-turbo (Debian's JUCE uses the system's, not its bundled copies), and
# fst-dev's VST 2 headers without the rest of /usr/include.
include_directories(SYSTEM "${CORVANE_WINDOWS_DEPS}/include" "${CORVANE_WINDOWS_DEPS}/fst-include")
link_directories("${CORVANE_WINDOWS_DEPS}/lib")

# What ships carries no symbols: MinGW's static runtime brings its debug sections along.
add_link_options($<$<CONFIG:Release>:-s>)

if(CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
endif()

# The version block Explorer shows in a file's properties (JUCE writes one for the Standalone).
function(corvane_add_version_resource target description file_name file_type)
    set(CORVANE_RC_DESCRIPTION "${description}")
    set(CORVANE_RC_FILENAME "${file_name}")
    set(CORVANE_RC_FILETYPE "${file_type}")
    get_filename_component(CORVANE_RC_NAME "${file_name}" NAME_WE)
    set(rc "${CMAKE_BINARY_DIR}/version-resources/${target}.rc")
    configure_file("${CMAKE_SOURCE_DIR}/config/windows/version.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
endfunction()
