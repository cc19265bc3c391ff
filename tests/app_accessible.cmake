# The real program as a screen reader meets it, through AT-SPI from Debian's python3-gi
# (not whatever python3 comes first on PATH), on a display and a session bus of its own,
# so no other test takes its keyboard focus or its accessibility bus.
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(XVFB_RUN xvfb-run)
find_program(DBUS_RUN_SESSION dbus-run-session)
find_file(ATSPI_BUS_SERVICE org.a11y.Bus.service PATHS /usr/share/dbus-1/services
          NO_DEFAULT_PATH)
if(DEBIAN_PYTHON3 AND XVFB_RUN AND DBUS_RUN_SESSION AND ATSPI_BUS_SERVICE)
    # A bus that can start the accessibility bus and nothing else of the machine's.
    set(VANTOREL_TEST_BUS_LISTEN unix:tmpdir=/tmp)
    set(VANTOREL_TEST_BUS_SERVICES ${CMAKE_CURRENT_BINARY_DIR}/atspi-bus/services)
    file(COPY ${ATSPI_BUS_SERVICE} DESTINATION ${VANTOREL_TEST_BUS_SERVICES})
    configure_file(bus/session.conf.in ${CMAKE_CURRENT_BINARY_DIR}/atspi-bus/session.conf @ONLY)
    unset(VANTOREL_TEST_BUS_LISTEN)
    unset(VANTOREL_TEST_BUS_SERVICES)
    add_test(NAME app_atspi
             # Display numbers from 300 up: the suite's own server and the window-manager
             # tests' servers take the low ones, and two servers must not race for one.
             # No reset when the last client leaves: a program connecting then is refused.
             COMMAND ${XVFB_RUN} -a -n 300 -s "-noreset -screen 0 1280x1024x24"
                     ${DBUS_RUN_SESSION}
                     --config-file=${CMAKE_CURRENT_BINARY_DIR}/atspi-bus/session.conf
                     -- ${DEBIAN_PYTHON3}
                     ${CMAKE_CURRENT_SOURCE_DIR}/app_atspi_walk.py $<TARGET_FILE:vantorel>)
    vantorel_test_properties(app_atspi)
else()
    vantorel_skipped_test(app_atspi
                          "needs Debian's python3, xvfb-run, dbus-run-session and at-spi2-core")
endif()
