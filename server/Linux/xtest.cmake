# XTest primitives of the pointer injection, and the XInput2 observer used by X tests.
pkg_check_modules(BOARD_XTEST REQUIRED IMPORTED_TARGET x11 xtst)

add_library(server_xtest STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XTestDisplay.cpp)
target_include_directories(server_xtest PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_xtest PUBLIC server_input_pointer PRIVATE PkgConfig::BOARD_XTEST)

if(BOARD_BUILD_TESTS)
  pkg_check_modules(BOARD_XI2 REQUIRED IMPORTED_TARGET x11 xi)
  # Prints the pointer events the X server processes; see the top of its source.
  add_executable(xi2-observer ${CMAKE_CURRENT_LIST_DIR}/tests/xi2-observer.cpp)
  target_link_libraries(xi2-observer PRIVATE PkgConfig::BOARD_XI2)

  add_library(server_xtest_testsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/XTestRecorder.cpp)
  target_include_directories(server_xtest_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
  target_link_libraries(server_xtest_testsupport PUBLIC server_xtest)

  add_executable(server_xtest_tests ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlLinuxTest.cpp)
  target_link_libraries(server_xtest_tests PRIVATE server_xtest_testsupport testsupport GTest::gtest_main)
  gtest_discover_tests(server_xtest_tests DISCOVERY_TIMEOUT 30)

  add_executable(server_xtest_xvfb_tests ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlLinuxXvfbTest.cpp)
  target_link_libraries(server_xtest_xvfb_tests PRIVATE server_xtest PkgConfig::BOARD_XI2 GTest::gtest_main)
  target_compile_definitions(server_xtest_xvfb_tests PRIVATE XI2_OBSERVER="$<TARGET_FILE:xi2-observer>")
  add_dependencies(server_xtest_xvfb_tests xi2-observer)
  add_test(NAME server_xtest_xvfb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb.sh $<TARGET_FILE:server_xtest_xvfb_tests>)
endif()
