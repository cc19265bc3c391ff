# The window pictures are read back from the display: no other test's window may lie on top.
set_tests_properties(test_app_charts PROPERTIES RUN_SERIAL TRUE)
