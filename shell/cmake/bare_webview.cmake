# A bare WebKitGTK window, the yardstick that scripts/measure.sh compares the
# program's start time and memory with. It takes the backend's media-source
# shim from the backend's own source, not a copy.
if(TARGET shell_gtk AND BUILD_TESTING)
  add_executable(bare_webview
    ${PROJECT_SOURCE_DIR}/shell/tools/gtk/bare_webview.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/gtk/bridge_script.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/core/script_text.cpp)
  target_include_directories(bare_webview PRIVATE ${PROJECT_SOURCE_DIR}/shell/src/gtk
                                                  ${PROJECT_SOURCE_DIR}/shell/include)
  target_link_libraries(bare_webview PRIVATE PkgConfig::DESKTOP nlohmann_json::nlohmann_json)
endif()
