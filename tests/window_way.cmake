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
endif()
