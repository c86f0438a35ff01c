# The Debian package: cpack -G DEB in the build folder. lintian must find nothing to warn about
# (tests/packaging/lintian_test.sh).
# The one place of the maintainer's name and address (package control file, changelog, copyright).
set(BOARD_MAINTAINER "Board Driver maintainers <maintainers@board-driver.org>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
set(BOARD_USER_UNIT "/usr/lib/systemd/user/board-server.service")
set(_control ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(debian/postinst.in ${_control}/postinst @ONLY)
configure_file(debian/postrm.in ${_control}/postrm @ONLY)
file(WRITE ${_control}/conffiles
     "/etc/xdg/autostart/board-server.desktop\n/etc/BoardDriver/boards.d/README\n")
file(CHMOD ${_control}/postinst ${_control}/postrm
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Changelog and copyright file in /usr/share/doc/board-driver; the changelog's top entry must
# name the version being built.
set(_doc ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(debian/changelog.in ${_doc}/changelog @ONLY)
configure_file(debian/copyright.in ${_doc}/copyright @ONLY)
file(STRINGS ${_doc}/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^board-driver \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog.in: the first entry is not version ${PROJECT_VERSION}")
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${_doc}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k changelog
  WORKING_DIRECTORY ${_doc}
  DEPENDS ${_doc}/changelog
  COMMENT "Compressing the package changelog")
add_custom_target(package_changelog ALL DEPENDS ${_doc}/changelog.gz)
install(FILES ${_doc}/changelog.gz ${_doc}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/board-driver)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME board-driver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Board Driver")
set(CPACK_PACKAGE_CONTACT "${BOARD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver for Tavix interactive whiteboards")
# The summary above is the first line; these are the lines below it (at most 79 characters).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "board-server finds a plugged-in whiteboard (USB HID or CP210x serial),
turns pen touches into pointer events of the X desktop and runs pen buttons
and soft keys. orient-tool calibrates the board, penset-tool sets the pen
buttons, sidekey-tool the soft keys. The daemon starts with every graphical
session; the calibration belongs to the machine. board-sim plays a board for
trying the driver without one.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Absolute destinations (the data folder, /etc/xdg) must land in the package, not in the system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_control}/postinst ${_control}/postrm ${_control}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
