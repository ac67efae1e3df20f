# Sourced by the test scripts that need a program or package from outside the build. Without
# it the test is skipped (77, which CTest reports as skipped), except in the test command
# (tools/test.sh sets CORVANE_REQUIRE_TOOLS=1), which installs every tool and so fails instead.
missing_tool() { # what to install
    if [ "${CORVANE_REQUIRE_TOOLS:-0}" = 1 ]; then
        echo "FAILED: $1 (and CORVANE_REQUIRE_TOOLS=1)"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
