# The start-up test finds the real program's window on the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(test_app PRIVATE PkgConfig::X11)
# The start-up test runs the real program.
add_dependencies(test_app vantorel)
# The icon test looks the icon up in the tree the build renders.
add_dependencies(test_app desktop_files)
