/*
 * Points the translation lookups at the embedded tables, which are built once on first use.
 */
#include "string_tables/string_tables.h"

#include "string_tables/translation_map.h"

namespace peloryn {

std::optional<std::string> lookup_translation(std::string_view lang, std::string_view section,
                                              std::string_view key) {
  return lookup_in(builtin_translations(), lang, section, key);
}

std::string translate(std::string_view lang, std::string_view section, std::string_view key) {
  return translate_in(builtin_translations(), lang, section, key);
}

// The key is translated in section "app" before filling. A key found in no table has its
// placeholders filled in the key text itself.
std::string translate_args(std::string_view lang, std::string_view key,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  return fill_placeholders(translate(lang, "app", key), values);
}

}  // namespace peloryn
