# The Windows backend, shell_win32: the desktop backend (windows, tray,
# services), the engine's web views and the platform services, wired
# together with the program's default_backend(). The test programs of the
# first two go beside the shell's other tests, where the Windows test stage
# runs every *_test.exe under wine.
if(WIN32)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/src/win32/webview2 ${CMAKE_CURRENT_BINARY_DIR}/win32_webview2)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/src/win32/desktop ${CMAKE_CURRENT_BINARY_DIR}/win32_desktop)
  peloryn_glob_library(shell_win32 ${CMAKE_CURRENT_SOURCE_DIR}/src/win32/app
    EXCLUDE "/default_backend\\.cpp$"
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/src/win32
    LINK shell_win32_desktop shell_win32_webview2 shell_platform)
endif()
if(WIN32 AND BUILD_TESTING)
  set(PELORYN_WEBVIEW2_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/webview2 ${CMAKE_CURRENT_BINARY_DIR}/win32_webview2_tests)
  set(PELORYN_WIN32_DESKTOP_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/desktop ${CMAKE_CURRENT_BINARY_DIR}/win32_desktop_tests)
  set(PELORYN_WIN32_APP_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/app ${CMAKE_CURRENT_BINARY_DIR}/win32_app_tests)
endif()
