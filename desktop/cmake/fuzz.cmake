# The libFuzzer targets (PELORYN_FUZZ=ON, clang): the settings readers, and
# the service client's readers of answers and cache files. The sources are
# compiled straight into each, so that they need nothing else of the program.

if(PELORYN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELORYN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  file(GLOB settings_fuzz_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/settings_model/*.cpp)
  # settings.json is read through the shared JSON reader and replaced
  # through the shell's file services; the rest of the shell is left out.
  list(APPEND settings_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/src/file_replace/write_then_replace.cpp
                                    ${PROJECT_SOURCE_DIR}/shell/src/core/json_reader.cpp
                                    ${PROJECT_SOURCE_DIR}/shell/src/posix/files.cpp)
  set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                 -fno-omit-frame-pointer)

  add_executable(settings_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/settings_fuzz.cpp
                               ${settings_fuzz_sources})
  target_include_directories(settings_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                   ${PROJECT_SOURCE_DIR}/shell/include)
  target_link_libraries(settings_fuzz PRIVATE i18n_languages nlohmann_json::nlohmann_json)
  target_compile_options(settings_fuzz PRIVATE ${fuzz_flags})
  target_link_options(settings_fuzz PRIVATE ${fuzz_flags})

  # The service environment reads the application and the refresh runs in
  # it; the fuzzer needs neither.
  file(GLOB data_fuzz_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/service_client/*.cpp)
  list(FILTER data_fuzz_sources EXCLUDE REGEX "/(service_env|refresh)\\.cpp$")
  # The month check asks the system's zone database.
  list(APPEND data_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/src/config/base_url.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/src/app_state/checked_texts.cpp
                                ${PROJECT_SOURCE_DIR}/shell/src/posix/time_zones.cpp)
  add_executable(data_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/data_fuzz.cpp ${data_fuzz_sources}
                           ${settings_fuzz_sources})
  target_include_directories(data_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                               ${PROJECT_SOURCE_DIR}/shell/include)
  target_link_libraries(data_fuzz PRIVATE i18n_languages nlohmann_json::nlohmann_json CURL::libcurl)
  target_compile_definitions(data_fuzz PRIVATE PELORYN_BASE_URL="http://127.0.0.1:1"
                                               PELORYN_VERSION="${PROJECT_VERSION}")
  target_compile_options(data_fuzz PRIVATE ${fuzz_flags})
  target_link_options(data_fuzz PRIVATE ${fuzz_flags})
endif()
