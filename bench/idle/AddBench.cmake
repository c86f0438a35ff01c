# Included from the top CMakeLists.txt (OPTIONAL, so a tree without this folder still builds).
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/bench/idle)
