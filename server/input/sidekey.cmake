# Side keys, soft keys and pen barrel buttons (no toolkit, no X).
add_library(server_input_sidekey STATIC ${CMAKE_CURRENT_LIST_DIR}/SidekeyProcess.cpp)
target_include_directories(server_input_sidekey PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_input_sidekey PUBLIC server_core common)

if(BOARD_BUILD_TESTS)
  add_executable(server_input_sidekey_tests ${CMAKE_CURRENT_LIST_DIR}/tests/SidekeyProcessTest.cpp)
  target_link_libraries(server_input_sidekey_tests PRIVATE server_input_sidekey testsupport
                        GTest::gtest_main)
  gtest_discover_tests(server_input_sidekey_tests DISCOVERY_TIMEOUT 30)
endif()
