# The end-to-end tests' drag source: drops a link on the program's windows.
if(TARGET shell_gtk AND BUILD_TESTING)
  add_executable(drag_source ${PROJECT_SOURCE_DIR}/shell/tools/gtk/drag_source.cpp)
  target_link_libraries(drag_source PRIVATE PkgConfig::DESKTOP)
endif()
