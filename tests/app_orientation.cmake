# The switch tests run on a private X server with a window manager: they wait for it
# through Xlib, and need the built-in Xvfb and openbox programs.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(test_app_orientation PRIVATE PkgConfig::X11)
