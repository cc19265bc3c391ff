# What a desktop and a software centre need besides the binary: the desktop entry, the icon
# in the hicolor theme at every listed size, the AppStream metainfo and the manual page.
# All of them carry the application id, which is also the name the program owns on the bus.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(VANTOREL_DATA_OUT ${CMAKE_BINARY_DIR}/data)
configure_file(${CMAKE_SOURCE_DIR}/data/vantorel.desktop.in
               ${VANTOREL_DATA_OUT}/${VANTOREL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/vantorel.metainfo.xml.in
               ${VANTOREL_DATA_OUT}/${VANTOREL_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.in ${VANTOREL_DATA_OUT}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${VANTOREL_DATA_OUT}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/vantorel.1.in ${VANTOREL_DATA_OUT}/vantorel.1 @ONLY)

# The sizes the hicolor theme lists for application icons; desktops that cannot scale the
# SVG pick the nearest one.
set(VANTOREL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icon_svg ${CMAKE_SOURCE_DIR}/data/icons/vantorel.svg)
set(icon_root ${VANTOREL_DATA_OUT}/icons/hicolor)
configure_file(${icon_svg} ${icon_root}/scalable/apps/${VANTOREL_APP_ID}.svg COPYONLY)
set(rendered)
foreach(size ${VANTOREL_ICON_SIZES})
    set(png ${icon_root}/${size}x${size}/apps/${VANTOREL_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_root}/${size}x${size}/apps
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
    list(APPEND rendered ${png})
endforeach()

set(man_page ${VANTOREL_DATA_OUT}/vantorel.1.gz)
add_custom_command(OUTPUT ${man_page}
    COMMAND ${GZIP} -9 -n -c ${VANTOREL_DATA_OUT}/vantorel.1 > ${man_page}
    DEPENDS ${VANTOREL_DATA_OUT}/vantorel.1 VERBATIM)
set(changelog ${VANTOREL_DATA_OUT}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9 -n -c ${VANTOREL_DATA_OUT}/changelog > ${changelog}
    DEPENDS ${VANTOREL_DATA_OUT}/changelog VERBATIM)
add_custom_target(desktop_files ALL DEPENDS ${rendered} ${man_page} ${changelog})

install(FILES ${VANTOREL_DATA_OUT}/${VANTOREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VANTOREL_DATA_OUT}/${VANTOREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog} ${VANTOREL_DATA_OUT}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
