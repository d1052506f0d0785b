# The desktop backend reads window properties from the X display, and its
# test program runs under Xvfb (scripts/test.d/70-gtk.sh), not in CTest.
if(TARGET shell_gtk)
  pkg_check_modules(PELORYN_X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(shell_gtk PUBLIC PkgConfig::PELORYN_X11)
endif()

if(TARGET shell_gtk AND BUILD_TESTING)
  add_executable(gtk_backend_test
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/gtk_backend_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/harness.cpp
    # The GTK backend's default_backend(), whichever backend the build chose.
    ${CMAKE_CURRENT_SOURCE_DIR}/src/gtk/default_backend.cpp)
  target_include_directories(gtk_backend_test PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/src/gtk ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk)
  # The widget window is the program's own definition (desktop/src/config).
  target_link_libraries(gtk_backend_test PRIVATE shell_gtk config GTest::gtest)
  target_compile_definitions(gtk_backend_test PRIVATE PELORYN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
