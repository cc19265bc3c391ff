# Starts (ACTION=start) or ends (ACTION=stop) the suite's session bus, whose process id is
# kept in PID_FILE; run with cmake -P as the set-up and clean-up of the tests that use it.

# Ends the bus an earlier run left, and only that process: a process id can be reused.
function(stop_recorded_bus)
    if(NOT EXISTS ${PID_FILE})
        return()
    endif()
    file(READ ${PID_FILE} pid)
    file(REMOVE ${PID_FILE})
    if(EXISTS /proc/${pid}/cmdline)
        # Read as hex: its arguments are separated by NUL bytes, which a string ends at.
        file(READ /proc/${pid}/cmdline command_line HEX)
        string(HEX "${CONFIG}" config)
        string(FIND "${command_line}" "${config}" at)
        if(at GREATER -1)
            execute_process(COMMAND kill ${pid})
        endif()
    endif()
endfunction()

if(ACTION STREQUAL "start")
    stop_recorded_bus()
    file(REMOVE ${SOCKET})
    execute_process(COMMAND dbus-daemon --config-file=${CONFIG} --fork --print-pid
                    OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE complaint RESULT_VARIABLE failed)
    if(failed OR NOT pid)
        message(FATAL_ERROR "the session bus did not start: ${complaint}")
    endif()
    file(WRITE ${PID_FILE} ${pid})
elseif(ACTION STREQUAL "stop")
    stop_recorded_bus()
else()
    message(FATAL_ERROR "ACTION must be start or stop")
endif()
