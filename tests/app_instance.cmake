# The single-instance tests run the real program and watch its window on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(TARGET test_app_instance)
    target_link_libraries(test_app_instance PRIVATE PkgConfig::X11)
    add_dependencies(test_app_instance vantorel)
endif()
# Focus and stacking are the display's: another test's window shown meanwhile takes them.
set_tests_properties(test_app_instance PROPERTIES RUN_SERIAL TRUE)
