# The start test runs the real program and finds its window on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(TARGET test_settings_file)
    target_link_libraries(test_settings_file PRIVATE PkgConfig::X11)
    add_dependencies(test_settings_file vantorel)
endif()
