# peloryn_windows_resources(TARGET ICON file): compiles the
# program file's resources into TARGET (icon group 32512 from the .ico file,
# the version block of the project version, the manifest with the Common
# Controls 6 dependency; PELORYN_PRODUCT_NAME names the company, the file
# and the product), from shell/src/win32/resources/.
function(peloryn_windows_resources target)
  cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
  set(resources ${PROJECT_SOURCE_DIR}/shell/src/win32/resources)
  set(PELORYN_RC_ICON ${ARG_ICON})
  set(PELORYN_RC_PRODUCT ${PELORYN_PRODUCT_NAME})
  set(PELORYN_RC_MANIFEST ${resources}/peloryn.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${resources}/peloryn.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see what the .rc file reads.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ARG_ICON};${PELORYN_RC_MANIFEST}")
endfunction()
