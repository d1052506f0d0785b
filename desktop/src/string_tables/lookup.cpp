/*
 * Reads strings out of parsed tables addressed by language, section and key, and fills "{name}"
 * placeholders. translate_in tries the language, then "en", then returns the key itself, so it
 * always yields some text. Placeholder filling is a plain text pass over the translated string.
 */
#include "string_tables/translation_map.h"

namespace peloryn {
namespace {

// The member name of an object, or null for anything else.
const nlohmann::json* member(const nlohmann::json& value, std::string_view name) {
  // A table that failed to parse is stored as null, so lookups in it stop here.
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> lookup_in(const TranslationMap& map, std::string_view lang,
                                     std::string_view section, std::string_view key) {
  const auto table = map.find(lang);
  if (table == map.end()) return std::nullopt;
  const nlohmann::json* in_section = member(table->second, section);
  const nlohmann::json* text = in_section ? member(*in_section, key) : nullptr;
  // A number, object or array at the key counts as absent.
  if (!text || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

std::string translate_in(const TranslationMap& map, std::string_view lang, std::string_view section,
                         std::string_view key) {
  // For a language missing from the map, "setupTitle" comes from "en" if it is there, else as the
  // literal "setupTitle".
  if (auto text = lookup_in(map, lang, section, key)) return std::move(*text);
  if (auto text = lookup_in(map, "en", section, key)) return std::move(*text);
  return std::string(key);
}

// Pairs are applied one after another over the whole text. Text inserted by an earlier pair can
// match a later one. "In {n} min" with n = "5" gives "In 5 min".
std::string fill_placeholders(std::string text, const PlaceholderValues& values) {
  for (const auto& [name, value] : values) {
    const std::string pattern = "{" + name + "}";
    std::string filled;
    filled.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, from)) {
      filled.append(text, from, at - from).append(value);
      // The search resumes past the replaced pattern, so a value that contains its own pattern is
      // not replaced again.
      from = at + pattern.size();
    }
    filled.append(text, from, std::string::npos);
    text = std::move(filled);
  }
  return text;
}

}  // namespace peloryn
