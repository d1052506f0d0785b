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

# peloryn_glob_tests(DIR LINK libs...): one GoogleTest executable and one
# CTest test per *_test.cpp file of DIR.
function(peloryn_glob_tests dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(source IN LISTS tests)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
      PELORYN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELORYN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
  endforeach()
endfunction()
