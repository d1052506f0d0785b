# The Windows-only test: what the program gets from Windows itself (the
# per-user folders and the crash log there, the icon from the program file's
# own resources, the build number). It carries the program's resources.
if(WIN32 AND BUILD_TESTING)
  add_executable(windows_test ${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/windows_test.cpp)
  target_include_directories(windows_test PRIVATE
    ${PROJECT_SOURCE_DIR}/shell/src/win32/platform ${PROJECT_SOURCE_DIR}/test/native
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(windows_test PRIVATE app shell_platform
                                             GTest::gtest_main GTest::gmock)
  peloryn_windows_resources(windows_test ICON ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.ico)
  add_test(NAME windows_test COMMAND windows_test)
endif()
