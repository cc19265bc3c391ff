# The alerts' program tests run the real program and find its windows on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(TARGET test_app_alerts)
    target_link_libraries(test_app_alerts PRIVATE PkgConfig::X11)
    add_dependencies(test_app_alerts vantorel)
endif()
