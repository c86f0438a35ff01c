# The daemon itself.
add_library(server_app STATIC ${CMAKE_CURRENT_LIST_DIR}/ZynBoardApp.cpp ${CMAKE_CURRENT_LIST_DIR}/Usage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimedMessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusReport.cpp)
target_include_directories(server_app PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_app PUBLIC server_core server_styles server_devmon server_catalog server_monitors
                      server_ipc server_link server_output tool_support wx::gui)
# --help names the defaults and --version the release.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Usage.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  BOARD_VERSION="${PROJECT_VERSION}" BOARD_INSTALL_DIR="${BOARD_INSTALL_DIR}"
  BOARD_WHITEBOARD_RUN="${BOARD_WHITEBOARD_RUN}")

add_executable(board-server ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(board-server PRIVATE server_app X11)
install(TARGETS board-server RUNTIME DESTINATION bin)
