# tests/test_http_server.h runs a real HTTP server from Debian's cpp-httplib,
# whose implementation is a shared library built with defines of its own.
# Every test may use the helper; the test targets are made after this file
# is read, so the link is added once the directory is done.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

function(peloryn_link_test_http_server)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    if(TARGET ${name})
      target_link_libraries(${name} PRIVATE PkgConfig::HTTPLIB)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL peloryn_link_test_http_server)
