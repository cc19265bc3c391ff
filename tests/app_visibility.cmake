# Whether the window can be seen depends on what else is on the display, so it runs alone.
set_tests_properties(test_app_visibility PROPERTIES RUN_SERIAL TRUE)
