# The workspace test asks the window manager of a private X server through Xlib.
target_link_libraries(test_app_workspaces PRIVATE PkgConfig::X11)
