# The command-line tests run the real program and look for its window on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(TARGET test_command_line)
    target_link_libraries(test_command_line PRIVATE PkgConfig::X11)
    add_dependencies(test_command_line vantorel)
    target_compile_definitions(test_command_line PRIVATE VANTOREL_VERSION="${PROJECT_VERSION}")
endif()
