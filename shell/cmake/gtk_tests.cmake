# The desktop backend reads window properties from the X display, and its
# test program runs under Xvfb (scripts/test.d/70-gtk.sh), not in CTest.
if(TARGET shell_gtk)
  pkg_check_modules(PELORYN_X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(shell_gtk PUBLIC PkgConfig::PELORYN_X11)
endif()
