# The X server's monitors (RandR 1.5), followed for the board's area.
pkg_check_modules(BOARD_XRANDR REQUIRED IMPORTED_TARGET x11 xrandr)
add_library(server_monitors STATIC ${CMAKE_CURRENT_LIST_DIR}/MonitorWatch.cpp)
target_include_directories(server_monitors PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_monitors PUBLIC server_conversion common_monitors common wx::gui PRIVATE PkgConfig::BOARD_XRANDR)
