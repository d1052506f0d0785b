# Helpers shared by the shell and the native program.

# peloryn_glob_library(NAME DIR [LINK libs...]): a static library from the
# .cpp files of DIR (recursively); an interface library while DIR has none.
function(peloryn_glob_library name dir)
  cmake_parse_arguments(ARG "" "" "LINK;INCLUDE;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDE})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# peloryn_glob_tests(DIR LINK libs... [NATIVE_ONLY names...]): one GoogleTest
# executable and one CTest test per *_test.cpp file of DIR. The NATIVE_ONLY
# tests ask the system for what only a native build has; a cross build
# leaves them out.
function(peloryn_glob_tests dir)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK;NATIVE_ONLY" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(source IN LISTS tests)
    get_filename_component(name ${source} NAME_WE)
    if(CMAKE_CROSSCOMPILING AND name IN_LIST ARG_NATIVE_ONLY)
      continue()
    endif()
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/test/native)
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
      PELORYN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELORYN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
  endforeach()
endfunction()

# peloryn_host_tool(TARGET): a program that runs on the build machine (while
# building, or beside the tests). A native build exports them all to
# peloryn-host-tools.cmake, which a cross build includes instead of
# building its own (PELORYN_HOST_TOOLS); `peloryn_host_tools` builds them.
function(peloryn_host_tool target)
  set_property(GLOBAL APPEND PROPERTY PELORYN_HOST_TOOL_TARGETS ${target})
endfunction()

function(peloryn_export_host_tools)
  get_property(tools GLOBAL PROPERTY PELORYN_HOST_TOOL_TARGETS)
  if(NOT tools OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  export(TARGETS ${tools} FILE ${PROJECT_BINARY_DIR}/peloryn-host-tools.cmake)
  add_custom_target(peloryn_host_tools)
  add_dependencies(peloryn_host_tools ${tools})
endfunction()

# peloryn_directory_values(DIR PROPERTY OUT): the values of a directory
# property (TESTS, BUILDSYSTEM_TARGETS) of DIR and of every folder below it.
function(peloryn_directory_values dir property out)
  get_property(values DIRECTORY ${dir} PROPERTY ${property})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    peloryn_directory_values(${sub} ${property} below)
    list(APPEND values ${below})
  endforeach()
  set(${out} ${values} PARENT_SCOPE)
endfunction()

# `suite`: every program that a test of the tree runs by its own name, so
# that one parallel build makes them all (a Makefile build takes the
# targets named on its command line one after another). Called once, after
# the tree's tests are defined.
function(peloryn_add_suite_target)
  if(NOT BUILD_TESTING)
    return()
  endif()
  peloryn_directory_values(${PROJECT_SOURCE_DIR} TESTS tests)
  add_custom_target(suite)
  foreach(test IN LISTS tests)
    if(TARGET ${test})
      add_dependencies(suite ${test})
    endif()
  endforeach()
endfunction()

# Called once, after every target is defined:
# - A unity build's units include the sources they join, which clang-tidy's
#   bugprone-suspicious-include reports; the lint stage checks those units,
#   so each such include is marked as meant.
# - The test programs' own sources (those that link GoogleTest) compile
#   without optimisation in every build: each runs once, and the code under
#   test keeps its build's level. It is a fifth of their compile time.
function(peloryn_finish_targets)
  peloryn_directory_values(${PROJECT_SOURCE_DIR} BUILDSYSTEM_TARGETS targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    if(CMAKE_UNITY_BUILD)
      set_property(TARGET ${target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE
                   "// NOLINTNEXTLINE(bugprone-suspicious-include)")
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND "${links}" MATCHES "GTest::")
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
endfunction()
