# The asset lookup benchmark (Google Benchmark), when the library is there.
if(BUILD_TESTING AND benchmark_FOUND)
  add_executable(assets_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/assets_bench.cpp)
  target_link_libraries(assets_bench PRIVATE config benchmark::benchmark)
endif()
