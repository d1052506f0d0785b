# A bare WebKitGTK window, the yardstick that scripts/measure.sh compares the
# program's start time and memory with.
if(TARGET shell_gtk)
  add_executable(bare_webview ${PROJECT_SOURCE_DIR}/test/e2e/bare_webview.cpp)
  target_link_libraries(bare_webview PRIVATE PkgConfig::DESKTOP)
endif()
