# The libFuzzer target for the settings readers (PELORYN_FUZZ=ON, clang).
# The settings sources are compiled straight into it, so that it needs
# nothing else of the program.

if(PELORYN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELORYN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  file(GLOB settings_fuzz_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/settings_model/*.cpp)
  # The saver needs the shell; the readers and writers don't.
  list(FILTER settings_fuzz_sources EXCLUDE REGEX "/position_saver[^/]*\\.cpp$")
  # settings.json is read and replaced through the shell's file services;
  # the rest of the shell is left out.
  add_executable(settings_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/settings_fuzz.cpp
                               ${settings_fuzz_sources}
                               ${PROJECT_SOURCE_DIR}/shell/src/posix/files.cpp)
  target_include_directories(settings_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                   ${PROJECT_SOURCE_DIR}/shell/include)
  target_link_libraries(settings_fuzz PRIVATE nlohmann_json::nlohmann_json)
  set(settings_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                          -fno-omit-frame-pointer)
  target_compile_options(settings_fuzz PRIVATE ${settings_fuzz_flags})
  target_link_options(settings_fuzz PRIVATE ${settings_fuzz_flags})
endif()
