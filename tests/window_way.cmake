# The way tests run the real program on real headless compositors, and drive a pointer of
# their own where the compositor's seat has none.
if(TARGET test_window_way)
    set(virtual_pointer_xml ${CMAKE_CURRENT_SOURCE_DIR}/wlr-virtual-pointer-unstable-v1.xml)
    set(virtual_pointer_code)
    vantorel_wayland_protocol(${virtual_pointer_xml} wlr-virtual-pointer-unstable-v1
                              virtual_pointer_code)
    add_executable(virtual_pointer virtual_pointer.cpp ${virtual_pointer_code})
    target_include_directories(virtual_pointer PRIVATE ${VANTOREL_PROTOCOL_OUT})
    target_link_libraries(virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    # The pointer that drags a window under an X11 window manager.
    pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
    target_link_libraries(test_window_way PRIVATE PkgConfig::X11 PkgConfig::XTST)
    add_dependencies(test_window_way vantorel virtual_pointer)
    target_compile_definitions(test_window_way PRIVATE
        VIRTUAL_POINTER="$<TARGET_FILE:virtual_pointer>")
    # KWin's input for its tests comes through its own protocol, which Plasma's protocols
    # package describes.
    find_file(VANTOREL_FAKE_INPUT_XML fake-input.xml
              PATHS /usr/share/plasma-wayland-protocols NO_DEFAULT_PATH)
    if(VANTOREL_FAKE_INPUT_XML)
        set(fake_input_code)
        vantorel_wayland_protocol(${VANTOREL_FAKE_INPUT_XML} fake-input fake_input_code)
        add_executable(fake_input fake_input.cpp ${fake_input_code})
        target_include_directories(fake_input PRIVATE ${VANTOREL_PROTOCOL_OUT})
        target_link_libraries(fake_input PRIVATE PkgConfig::WAYLAND_CLIENT)
        add_dependencies(test_window_way fake_input)
        target_compile_definitions(test_window_way PRIVATE
            FAKE_INPUT="$<TARGET_FILE:fake_input>")
    else()
        target_compile_definitions(test_window_way PRIVATE FAKE_INPUT="")
    endif()
endif()
