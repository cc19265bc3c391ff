# The kill test's child process: saves both stores in a loop until the test kills it.
if(TARGET test_settings)
    add_executable(settings_kill_child ${CMAKE_CURRENT_SOURCE_DIR}/settings_kill_child.cpp)
    target_include_directories(settings_kill_child PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(settings_kill_child PRIVATE vantorel_core)
    add_dependencies(test_settings settings_kill_child)
    target_compile_definitions(test_settings PRIVATE
        SETTINGS_KILL_CHILD="$<TARGET_FILE:settings_kill_child>")
endif()
