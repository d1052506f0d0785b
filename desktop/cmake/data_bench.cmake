# The service client's cache-hit benchmark (scripts/test.d/60-bench.sh runs
# it); built only where Google Benchmark is installed.
if(BUILD_TESTING AND TARGET benchmark::benchmark)
  add_executable(data_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/data_bench.cpp)
  target_link_libraries(data_bench PRIVATE service_client benchmark::benchmark)
endif()
