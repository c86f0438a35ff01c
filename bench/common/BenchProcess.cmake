# Process handling shared by the benchmarks that start board-server and board-sim.
if(NOT TARGET bench_process)
  add_library(bench_process STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchProcess.cpp)
  target_include_directories(bench_process PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
