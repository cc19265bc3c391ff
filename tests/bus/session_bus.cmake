# Starts (ACTION=start) or ends (ACTION=stop) the suite's session bus, whose process id is
# kept in PID_FILE; run with cmake -P as the set-up and clean-up of the tests that use it.
if(ACTION STREQUAL "start")
    if(EXISTS ${PID_FILE})
        file(READ ${PID_FILE} stale)
        execute_process(COMMAND kill ${stale} ERROR_QUIET)
    endif()
    file(REMOVE ${SOCKET})
    execute_process(COMMAND dbus-daemon --config-file=${CONFIG} --fork --print-pid
                    OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE complaint RESULT_VARIABLE failed)
    if(failed OR NOT pid)
        message(FATAL_ERROR "the session bus did not start: ${complaint}")
    endif()
    file(WRITE ${PID_FILE} ${pid})
elseif(ACTION STREQUAL "stop")
    if(EXISTS ${PID_FILE})
        file(READ ${PID_FILE} pid)
        execute_process(COMMAND kill ${pid})
        file(REMOVE ${PID_FILE})
    endif()
else()
    message(FATAL_ERROR "ACTION must be start or stop")
endif()
