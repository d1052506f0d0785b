# The embedded asset table: peloryn_asset_gen (a host program) turns the
# files of the web front end into asset_table.cpp in the build folder, which
# goes into the config library. Nothing of src/ is read at run time. The string
# tables come with the platform's wording (cmake/i18n_wording.cmake).

# A cross build imports the generator of a native build (PELORYN_HOST_TOOLS).

if(NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
  add_executable(peloryn_asset_gen ${CMAKE_CURRENT_SOURCE_DIR}/tools/asset_gen.cpp)
  target_link_libraries(peloryn_asset_gen PRIVATE PkgConfig::BROTLI OpenSSL::Crypto PkgConfig::LIBPNG)
  peloryn_host_tool(peloryn_asset_gen)
endif()

set(PELORYN_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/src)
list(TRANSFORM PELORYN_I18N_LANGS PREPEND i18n/ OUTPUT_VARIABLE asset_string_tables)
list(TRANSFORM asset_string_tables APPEND .json)
set(PELORYN_ASSET_FILES
  index.html setup.html
  js/core.js js/widget.js js/clock.js js/setup.js js/credits.js
  css/fonts.css css/palette.css css/widget.css css/setup.css
  ${asset_string_tables}
  fonts/marcellus-latin-400-normal.woff2
  fonts/source-sans-3-latin-400-normal.woff2
  fonts/source-sans-3-latin-600-normal.woff2
  fonts/source-sans-3-latin-700-normal.woff2
  fonts/noto-naskh-arabic-arabic-400-normal.woff2
  fonts/noto-naskh-arabic-arabic-700-normal.woff2
  fonts/LICENSE-Marcellus.txt fonts/LICENSE-SourceSans3.txt fonts/LICENSE-NotoNaskhArabic.txt
  sounds/chime.wav sounds/adhan-sunni.ogg sounds/adhan-fajr.ogg sounds/adhan-shia.ogg)
# The order in which the script hashes are stored.
set(PELORYN_HASHED_SCRIPTS js/setup.js js/widget.js js/clock.js js/core.js js/credits.js)
set(PELORYN_WINDOW_ICON ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.png)

list(TRANSFORM PELORYN_ASSET_FILES PREPEND ${PELORYN_FRONTEND_DIR}/ OUTPUT_VARIABLE asset_inputs)
set(asset_tables ${PELORYN_ASSET_FILES})
list(FILTER asset_tables INCLUDE REGEX "^i18n/")
list(TRANSFORM asset_tables PREPEND ${PELORYN_I18N_TABLES_DIR}/)
set(asset_table ${CMAKE_CURRENT_BINARY_DIR}/generated/asset_table.cpp)
add_custom_command(
  OUTPUT ${asset_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND peloryn_asset_gen --out ${asset_table} --root ${PELORYN_FRONTEND_DIR}
          --over ${PELORYN_I18N_TABLES_DIR}
          --icon ${PELORYN_WINDOW_ICON} --hash ${PELORYN_HASHED_SCRIPTS}
          --files ${PELORYN_ASSET_FILES}
  DEPENDS $<TARGET_FILE:peloryn_asset_gen> ${asset_inputs} ${asset_tables} ${PELORYN_WINDOW_ICON}
  COMMENT "Compressing the web front end into the asset table"
  VERBATIM)
target_sources(config PRIVATE ${asset_table})
