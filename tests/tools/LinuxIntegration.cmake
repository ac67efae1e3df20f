# The files that make Corvane a Linux desktop program: checked with the distribution's tools.
add_test(NAME desktop_entry_and_icon
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/desktop_files_test.sh)
add_test(NAME corvane_render_manual_page
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/manpage_test.sh
        ${CMAKE_SOURCE_DIR}/docs/corvane-render.1 $<TARGET_FILE:corvane-render>)

# Builds the Debian package from this tree's artefacts and checks it from the outside. Slow:
# stripping, dpkg-shlibdeps, xz and lintian take a minute or two.
add_test(NAME debian_package
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(debian_package PROPERTIES LABELS slow TIMEOUT 900)
