# Pointer injection: the action variants over five abstract primitives (no X here).
add_library(server_input_pointer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlJitterFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlSmoothers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseCtrlStrokeFilter.cpp)
target_include_directories(server_input_pointer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_input_pointer PUBLIC server_core common)

if(BOARD_BUILD_TESTS)
  # Recording primitives, manual clock and a recording application for tests of pointer users.
  add_library(server_input_pointer_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlRecorder.cpp)
  target_include_directories(server_input_pointer_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
  target_link_libraries(server_input_pointer_testsupport PUBLIC server_input_pointer)

  add_executable(server_input_pointer_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlDualTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlStrokeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MouseCtrlStrokeFilterTest.cpp)
  target_link_libraries(server_input_pointer_tests PRIVATE
    server_input_pointer_testsupport testsupport GTest::gtest_main)
  gtest_discover_tests(server_input_pointer_tests DISCOVERY_TIMEOUT 30)
endif()
