# Install step (runs inside cmake_install.cmake): writes the files that name installed paths, for
# the prefix of this installation, and, for a direct installation into the running system (no
# DESTDIR, as root), does what the package's maintainer script does.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(BOARD_SERVER "${_prefix}/${BOARD_BINDIR}/board-server")
set(BOARD_SESSION "${_prefix}/${BOARD_LIBEXECDIR}/board-driver/board-server-session")
set(BOARD_USER_UNIT "${_prefix}/lib/systemd/user/board-server.service")

function(board_install_configured template destination mode)
  set(_out "$ENV{DESTDIR}${destination}")
  message(STATUS "Installing: ${_out}")
  get_filename_component(_dir "${_out}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  configure_file("${BOARD_SOURCE}/${template}" "${_out}" @ONLY)
  file(CHMOD "${_out}" PERMISSIONS ${mode})
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

set(_rw OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(_rwx OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
board_install_configured(systemd/board-server.service.in "${BOARD_USER_UNIT}" "${_rw}")
board_install_configured(board-server-session.in "${BOARD_SESSION}" "${_rwx}")
# Desktops read autostart entries from /etc/xdg only, whatever the prefix.
board_install_configured(autostart/board-server.desktop.in "/etc/xdg/autostart/board-server.desktop" "${_rw}")

if("$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_uid STREQUAL "0")
    configure_file("${BOARD_SOURCE}/debian/postinst.in" "${BOARD_SETUP_SCRIPT}" @ONLY)
    message(STATUS "Setting up ${BOARD_STATE_DIR} and the session start")
    execute_process(COMMAND sh "${BOARD_SETUP_SCRIPT}" configure "" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(WARNING "setting up ${BOARD_STATE_DIR} failed (${_rc})")
    endif()
  else()
    message(STATUS "Not root: run the install as root to set up ${BOARD_STATE_DIR}")
  endif()
endif()
