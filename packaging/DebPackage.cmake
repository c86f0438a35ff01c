# The Debian package: cpack -G DEB in the build folder.
set(BOARD_USER_UNIT "/usr/lib/systemd/user/board-server.service")
set(_control ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(debian/postinst.in ${_control}/postinst @ONLY)
configure_file(debian/postrm.in ${_control}/postrm @ONLY)
file(WRITE ${_control}/conffiles "/etc/xdg/autostart/board-server.desktop\n")
file(CHMOD ${_control}/postinst ${_control}/postrm
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME board-driver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Board Driver")
set(CPACK_PACKAGE_CONTACT "Board Driver maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver for Tavix interactive whiteboards")
# The summary above is the first line; these are the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "board-server finds a plugged-in whiteboard (USB HID or CP210x serial), turns pen
touches into pointer events of the X desktop and runs pen buttons and soft keys.
orient-tool calibrates the board, penset-tool sets the pen buttons, sidekey-tool the
soft keys. The daemon starts with every graphical session; the calibration belongs
to the machine.")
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
