# The window pictures are read back from the display: no other test's window may lie on top.
set_tests_properties(test_app_charts PROPERTIES RUN_SERIAL TRUE)

# The same pictures from a display server that shares no memory with the program (one on
# another machine, as over ssh): the frames then go through cairo's own upload. A server of
# its own, from display 320 up, away from the suite's and the window-manager tests' ones.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
    add_test(NAME app_charts_unshared
             COMMAND ${XVFB_RUN} -a -n 320 -s "-noreset -extension MIT-SHM -screen 0 1920x1080x24"
                     $<TARGET_FILE:test_app_charts> --gtest_filter=WindowPixelsTest.*)
    vantorel_test_properties(app_charts_unshared)
else()
    vantorel_skipped_test(app_charts_unshared "needs xvfb-run")
endif()
