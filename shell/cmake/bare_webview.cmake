# A bare WebKitGTK window, the yardstick that scripts/measure.sh compares the
# program's start time and memory with, and scripts/measure-rest.sh its cost
# at rest. It takes the backend's media-source shim and its choice of how
# views draw from the backend's own sources, not copies.
if(TARGET shell_gtk AND BUILD_TESTING)
  add_executable(bare_webview
    ${PROJECT_SOURCE_DIR}/shell/tools/gtk/bare_webview.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/gtk/ascii_json.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/gtk/bridge_script.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/gtk/rendering.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/core/json_reader.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/core/script_text.cpp)
  target_include_directories(bare_webview PRIVATE ${PROJECT_SOURCE_DIR}/shell/src/gtk
                                                  ${PROJECT_SOURCE_DIR}/shell/include)
  target_link_libraries(bare_webview PRIVATE PkgConfig::DESKTOP nlohmann_json::nlohmann_json)
endif()
