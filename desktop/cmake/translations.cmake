# The native string tables: the very bytes of i18n/<code>.json as the pages
# get them (src/i18n with the platform's wording, cmake/i18n_wording.cmake),
# written into translation_sources.cpp in the build folder at build time, so
# the pages and the native side can never drift apart.
#
# This file has two roles. Included from desktop/CMakeLists.txt it adds the
# build step to the string_tables library; run with `cmake -P` it is that build step
# (inputs: PELORYN_I18N_DIR, PELORYN_I18N_OUT, PELORYN_I18N_LANGS).

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" langs "${PELORYN_I18N_LANGS}")
  set(body "")
  set(rows "")
  foreach(code IN LISTS langs)
    file(READ "${PELORYN_I18N_DIR}/${code}.json" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Every byte as a \x escape: no byte can be misread as part of its
    # neighbour, since each escape is followed by a backslash or the quote.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    string(APPEND body "constexpr char text_${code}[] =\n    \"${escaped}\";\n")
    string(APPEND body "static_assert(sizeof(text_${code}) == ${size} + 1);\n\n")
    string(APPEND rows "    TranslationSource{\"${code}\", std::string_view(text_${code}, ${size})},\n")
  endforeach()
  list(LENGTH langs count)
  file(WRITE "${PELORYN_I18N_OUT}.tmp"
"// Generated from the string tables by desktop/cmake/translations.cmake. Do not edit.
#include \"string_tables/translation_sources.h\"

namespace peloryn {
namespace {

${body}}  // namespace

static_assert(${count} == TRANSLATION_SOURCES_COUNT);

const std::array<TranslationSource, TRANSLATION_SOURCES_COUNT> TRANSLATION_SOURCES = {
${rows}};

}  // namespace peloryn
")
  file(COPY_FILE "${PELORYN_I18N_OUT}.tmp" "${PELORYN_I18N_OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${PELORYN_I18N_OUT}.tmp")
  return()
endif()

set(PELORYN_I18N_DIR ${PELORYN_I18N_TABLES_DIR}/i18n)
set(PELORYN_TRANSLATION_SOURCES_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/translation_sources.cpp)

list(TRANSFORM PELORYN_I18N_LANGS PREPEND ${PELORYN_I18N_DIR}/ OUTPUT_VARIABLE i18n_inputs)
list(TRANSFORM i18n_inputs APPEND .json)
string(REPLACE ";" "," i18n_lang_arg "${PELORYN_I18N_LANGS}")
add_custom_command(
  OUTPUT ${PELORYN_TRANSLATION_SOURCES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DPELORYN_I18N_DIR=${PELORYN_I18N_DIR}
          -DPELORYN_I18N_OUT=${PELORYN_TRANSLATION_SOURCES_CPP}
          -DPELORYN_I18N_LANGS=${i18n_lang_arg}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${i18n_inputs} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the string tables"
  VERBATIM)
target_sources(string_tables PRIVATE ${PELORYN_TRANSLATION_SOURCES_CPP})

# The build-once test under ThreadSanitizer: only the string tables and the
# test, so the sanitizer build stays small. Built on request only
# (scripts/test.d/30-tsan.sh).
if(BUILD_TESTING)
add_executable(string_tables_tsan_test EXCLUDE_FROM_ALL
  ${PROJECT_SOURCE_DIR}/desktop/tests/string_tables_test.cpp
  ${PELORYN_TRANSLATION_SOURCES_CPP})
file(GLOB string_table_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/desktop/src/string_tables/*.cpp)
target_sources(string_tables_tsan_test PRIVATE ${string_table_sources})
target_include_directories(string_tables_tsan_test PRIVATE ${PROJECT_SOURCE_DIR}/desktop/src)
target_link_libraries(string_tables_tsan_test PRIVATE i18n_languages
  nlohmann_json::nlohmann_json GTest::gtest_main Threads::Threads)
target_compile_definitions(string_tables_tsan_test PRIVATE
  PELORYN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELORYN_BINARY_DIR="${PROJECT_BINARY_DIR}"
  PELORYN_WORDING="${PELORYN_WORDING}" PELORYN_I18N_VARIANTS_DIR="${PELORYN_I18N_VARIANTS_DIR}")
add_dependencies(string_tables_tsan_test peloryn_i18n_variants)
target_compile_options(string_tables_tsan_test PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
target_link_options(string_tables_tsan_test PRIVATE -fsanitize=thread)
endif()
