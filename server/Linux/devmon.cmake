# The device arrival monitor (udev or board-sim events) and its tests.
pkg_check_modules(DEVMON_UDEV REQUIRED IMPORTED_TARGET libudev)

add_library(server_devmon STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SimEventSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UdevEventSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZynBoardNotifyBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZynBoardNotifyLinux.cpp)
target_include_directories(server_devmon PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_devmon
  PUBLIC server_devices server_catalog server_core common Threads::Threads
  PRIVATE PkgConfig::DEVMON_UDEV)

if(BOARD_BUILD_TESTS)
  set(_devmon_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  add_executable(server_devmon_tests ${_devmon_tests}/NotifyTest.cpp)
  target_include_directories(server_devmon_tests PRIVATE ${_devmon_tests} ${PROJECT_SOURCE_DIR}/server/devices/tests)
  target_link_libraries(server_devmon_tests PRIVATE server_devmon testsupport GTest::gtest_main)
  gtest_discover_tests(server_devmon_tests DISCOVERY_TIMEOUT 30)

  # A monitor driven by board-sim, with an application that only reports; used by the test below.
  add_executable(devmon_probe ${_devmon_tests}/devmon_probe.cpp)
  target_include_directories(devmon_probe PRIVATE ${_devmon_tests})
  target_link_libraries(devmon_probe PRIVATE server_devmon)

  if(EXISTS ${PROJECT_SOURCE_DIR}/sim/CMakeLists.txt)
    add_executable(devmon_sim_tests ${_devmon_tests}/SimIntegrationTest.cpp)
    target_include_directories(devmon_sim_tests PRIVATE ${_devmon_tests})
    target_compile_definitions(devmon_sim_tests PRIVATE
      BOARD_SIM_PATH="$<TARGET_FILE:board-sim>" DEVMON_PROBE_PATH="$<TARGET_FILE:devmon_probe>")
    add_dependencies(devmon_sim_tests board-sim devmon_probe)
    target_link_libraries(devmon_sim_tests PRIVATE testsupport GTest::gtest_main Threads::Threads)
    gtest_discover_tests(devmon_sim_tests DISCOVERY_TIMEOUT 30)
  endif()
endif()
