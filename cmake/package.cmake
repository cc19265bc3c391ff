# `cpack -G DEB` in the build directory makes the Debian package from what `cmake --install`
# puts in place. The libraries the binary links come from dpkg-shlibdeps; the programs the
# crash hand-off starts are named here, because no linker sees them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantorel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compact monitor of the load of every CPU")
# Debian wraps nothing itself: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Vantorel shows the load of every logical CPU as a percentage and a 60-second"
    "chart, grouped into the processor's core clusters (performance and efficiency"
    "cores, or tiers of maximum clock), beside a total panel with the processor's"
    "name, core and thread counts, memory in use, package temperature and power,"
    "total load and a throttle indicator. Its one compact window stays above the"
    "others; layout, columns, language, theme and colours are kept across restarts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VANTOREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTOREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zenity, python3, xdg-utils")
include(CPack)
