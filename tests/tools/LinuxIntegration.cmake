# The files that make Corvane a Linux desktop program: checked with the distribution's tools.
add_test(NAME desktop_entry_and_icon
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/desktop_files_test.sh)
