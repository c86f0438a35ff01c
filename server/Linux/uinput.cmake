# Pointer output through the kernel's uinput (libevdev), its simulated twin, and the choice
# between it and XTest.
pkg_check_modules(BOARD_LIBEVDEV REQUIRED IMPORTED_TARGET libevdev)

add_library(server_uinput STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlUinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UinputLibevdev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UinputTwin.cpp)
target_include_directories(server_uinput PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_uinput PUBLIC server_input_pointer common_monitors PRIVATE PkgConfig::BOARD_LIBEVDEV)

add_library(server_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PointerOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolkitMonitorWatch.cpp)
target_include_directories(server_output PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_output PUBLIC server_uinput server_xtest server_conversion common_monitors common)

if(BOARD_BUILD_TESTS)
  add_executable(server_uinput_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlUinputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PointerOutputTest.cpp)
  target_link_libraries(server_uinput_tests PRIVATE server_output GTest::gtest_main)
  gtest_discover_tests(server_uinput_tests DISCOVERY_TIMEOUT 30)
endif()
