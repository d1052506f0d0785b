# Both backends' page bridge scripts run in JavaScriptCore (from the GTK
# backend's dependencies) against stand-ins for their transports.
if(TARGET shell_gtk AND BUILD_TESTING)
  add_executable(bridge_scripts_test
    ${PROJECT_SOURCE_DIR}/shell/tests/bridges/bridge_scripts_test.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/gtk/bridge_script.cpp
    ${PROJECT_SOURCE_DIR}/shell/src/win32/webview2/page_bridge_script.cpp)
  target_include_directories(bridge_scripts_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src/gtk
                                                         ${PROJECT_SOURCE_DIR}/shell/src/win32/webview2)
  target_link_libraries(bridge_scripts_test PRIVATE shell_core PkgConfig::DESKTOP GTest::gtest_main)
  # The engine's library, built without the sanitizers' type data, calls the
  # standard library's shared-pointer code that this program carries; the
  # vptr check would take its objects for bad ones.
  target_compile_options(bridge_scripts_test PRIVATE -fno-sanitize=vptr)
  # The Linux build compiles the WebView2 bridge's source only here: a unit
  # of its own, so that the lint stage checks it apart from the test's code.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/shell/src/win32/webview2/page_bridge_script.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_test(NAME bridge_scripts_test COMMAND bridge_scripts_test)
endif()
