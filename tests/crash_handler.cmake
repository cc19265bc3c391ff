# The crashing helper program of test_crash_handler; the test puts the stubs of
# crash_stubs/ first on PATH and checks the build's version and recipient.
add_executable(crash_child ${CMAKE_CURRENT_SOURCE_DIR}/crash_child.cpp)
target_link_libraries(crash_child PRIVATE vantorel_core)
add_dependencies(test_crash_handler crash_child)
target_compile_definitions(test_crash_handler PRIVATE
    CRASH_CHILD_PATH="$<TARGET_FILE:crash_child>"
    CRASH_STUBS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/crash_stubs"
    VANTOREL_VERSION="${PROJECT_VERSION}"
    VANTOREL_CRASH_MAIL="${VANTOREL_CRASH_MAIL}")
