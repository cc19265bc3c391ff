# Client code for the Wayland protocols that the program speaks beside the toolkit, made by
# wayland-scanner from the XML that the wayland-protocols package installs.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
    set(WAYLAND_PROTOCOLS_DIR /usr/share/wayland-protocols)
endif()
set(VANTOREL_PROTOCOL_OUT ${CMAKE_BINARY_DIR}/protocols)
file(MAKE_DIRECTORY ${VANTOREL_PROTOCOL_OUT})

# Adds name.h and name.c, made from xml, to the list named by sources.
function(vantorel_wayland_protocol xml name sources)
    set(header ${VANTOREL_PROTOCOL_OUT}/${name}.h)
    set(code ${VANTOREL_PROTOCOL_OUT}/${name}.c)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${code}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       DEPENDS ${xml} VERBATIM)
    set(${sources} ${${sources}} ${header} ${code} PARENT_SCOPE)
endfunction()

set(VANTOREL_PROTOCOL_SOURCES)
vantorel_wayland_protocol(
    ${WAYLAND_PROTOCOLS_DIR}/unstable/relative-pointer/relative-pointer-unstable-v1.xml
    relative-pointer-unstable-v1 VANTOREL_PROTOCOL_SOURCES)
