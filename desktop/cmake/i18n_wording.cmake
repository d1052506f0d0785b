# The string tables as the program and its pages carry them: src/i18n/<code>.json
# with the platform's wording. Most texts are the same everywhere; the few
# that name the platform ("Start with Windows") are replaced for other
# platforms by src/i18n/wording/<platform>.json (code -> key -> text, keys of
# the section "app"). Both variants are made at every build, so the tests
# can read each; PELORYN_WORDING picks the one that goes into the program.
#
# Included from desktop/CMakeLists.txt it adds the build steps; run with
# `cmake -P` it makes one variant (inputs: PELORYN_I18N_DIR,
# PELORYN_I18N_LANGS, PELORYN_WORDING_FILE, empty for the tables as they are,
# and PELORYN_I18N_OUT, the folder that receives i18n/<code>.json).

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" langs "${PELORYN_I18N_LANGS}")
  set(wording "")
  if(PELORYN_WORDING_FILE)
    file(READ "${PELORYN_WORDING_FILE}" wording)
  endif()
  file(MAKE_DIRECTORY "${PELORYN_I18N_OUT}/i18n")
  foreach(code IN LISTS langs)
    file(READ "${PELORYN_I18N_DIR}/${code}.json" table)
    if(wording)
      string(JSON count LENGTH "${wording}" "${code}")
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON key MEMBER "${wording}" "${code}" ${i})
        string(JSON text GET "${wording}" "${code}" "${key}")
        if(text MATCHES "[\"\\\\]")
          message(FATAL_ERROR "${PELORYN_WORDING_FILE}: ${code}.${key} holds a quote or a backslash")
        endif()
        # One line of the section "app", indented by four spaces.
        set(line "\n    \"${key}\": \"[^\"\n]*\"")
        string(REGEX MATCHALL "${line}" found "${table}")
        list(LENGTH found matches)
        if(NOT matches EQUAL 1)
          message(FATAL_ERROR "${code}.json: ${matches} lines for app.${key}, not one")
        endif()
        string(REGEX REPLACE "${line}" "\n    \"${key}\": \"${text}\"" table "${table}")
      endforeach()
    endif()
    file(WRITE "${PELORYN_I18N_OUT}/i18n/${code}.json.tmp" "${table}")
    file(COPY_FILE "${PELORYN_I18N_OUT}/i18n/${code}.json.tmp" "${PELORYN_I18N_OUT}/i18n/${code}.json"
         ONLY_IF_DIFFERENT)
    file(REMOVE "${PELORYN_I18N_OUT}/i18n/${code}.json.tmp")
  endforeach()
  return()
endif()

set(wording_sources ${PROJECT_SOURCE_DIR}/src/i18n)
set(wording_langs ${PELORYN_I18N_LANGS})
list(TRANSFORM wording_langs PREPEND ${wording_sources}/ OUTPUT_VARIABLE wording_inputs)
list(TRANSFORM wording_inputs APPEND .json)
string(REPLACE ";" "," wording_lang_arg "${wording_langs}")
set(wording_outputs "")
foreach(variant IN ITEMS windows linux)
  set(file "")
  if(NOT variant STREQUAL "windows")
    set(file ${wording_sources}/wording/${variant}.json)
  endif()
  set(out ${PELORYN_I18N_VARIANTS_DIR}/${variant})
  set(outputs ${wording_langs})
  list(TRANSFORM outputs PREPEND ${out}/i18n/)
  list(TRANSFORM outputs APPEND .json)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DPELORYN_I18N_DIR=${wording_sources}
            -DPELORYN_I18N_LANGS=${wording_lang_arg} -DPELORYN_WORDING_FILE=${file}
            -DPELORYN_I18N_OUT=${out} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${wording_inputs} ${file} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "String tables with the ${variant} wording"
    VERBATIM)
  list(APPEND wording_outputs ${outputs})
endforeach()
add_custom_target(peloryn_i18n_variants ALL DEPENDS ${wording_outputs})
