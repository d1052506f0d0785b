# The web views of the Windows backend (shell_win32_webview2) and their
# tests. The test programs go beside the shell's other tests, where the
# Windows test stage runs every *_test.exe under wine.
if(WIN32)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/src/win32/webview2 ${CMAKE_CURRENT_BINARY_DIR}/win32_webview2)
  if(BUILD_TESTING)
    set(PELORYN_WEBVIEW2_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR})
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/webview2 ${CMAKE_CURRENT_BINARY_DIR}/win32_webview2_tests)
  endif()
endif()
