# tests/test_http_server.h gives every test a real HTTP server on 127.0.0.1.
# Natively it runs inside the test process, from Debian's cpp-httplib, whose
# implementation is a shared library built with defines of its own; the
# server (test_http_server) is compiled once, not in every test. A Windows
# test under wine reaches servers of the same kind that a native relay
# (test_http_relay, a host tool) runs for it: the stage script starts the
# relay and names it in PELORYN_TEST_SERVER_RELAY. The test targets are made
# after this file is read, so the link is added once the directory is done.

if(NOT BUILD_TESTING)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(PELORYN_TEST_SERVER_LINK CURL::libcurl nlohmann_json::nlohmann_json)
  set(PELORYN_TEST_SERVER_DEFINITIONS PELORYN_REMOTE_TEST_SERVER)
else()
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(test_http_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/http_server/local_server.cpp)
  target_link_libraries(test_http_server PRIVATE PkgConfig::HTTPLIB Threads::Threads)
  set(PELORYN_TEST_SERVER_LINK test_http_server)
  set(PELORYN_TEST_SERVER_DEFINITIONS "")
  add_executable(test_http_relay ${CMAKE_CURRENT_SOURCE_DIR}/tests/http_server/relay_main.cpp)
  target_link_libraries(test_http_relay PRIVATE test_http_server PkgConfig::HTTPLIB
                                                nlohmann_json::nlohmann_json Threads::Threads)
  target_include_directories(test_http_relay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  peloryn_host_tool(test_http_relay)
endif()

function(peloryn_link_test_http_server)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    if(TARGET ${name})
      target_link_libraries(${name} PRIVATE ${PELORYN_TEST_SERVER_LINK})
      target_compile_definitions(${name} PRIVATE ${PELORYN_TEST_SERVER_DEFINITIONS})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL peloryn_link_test_http_server)
