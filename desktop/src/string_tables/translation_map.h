#pragma once
// Parsed string tables and the lookups over them. The process-wide map is
// built once from TRANSLATION_SOURCES; tests build their own from other rows.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "string_tables/translation_sources.h"

namespace peloryn {

using TranslationMap = std::map<std::string, nlohmann::json, std::less<>>;
using PlaceholderValues = std::vector<std::pair<std::string, std::string>>;

// Each row's text parsed as JSON (null when it does not parse), stored under
// its code; a repeated code replaces the earlier value.
TranslationMap build_translations(std::span<const TranslationSource> rows);

// The text at [lang][section][key], when that value is a JSON text.
std::optional<std::string> lookup_in(const TranslationMap& map, std::string_view lang,
                                     std::string_view section, std::string_view key);
// The lookup in lang, then in "en", then the key itself.
std::string translate_in(const TranslationMap& map, std::string_view lang, std::string_view section,
                         std::string_view key);
// Every "{name}" of each pair replaced in turn, left to right, without overlaps.
std::string fill_placeholders(std::string text, const PlaceholderValues& values);

// A map built on first use, exactly once, whichever thread asks first; later
// callers wait for that build and then read without a lock.
class LazyTranslations {
 public:
  explicit LazyTranslations(std::function<TranslationMap()> build) : build_(std::move(build)) {}
  LazyTranslations(const LazyTranslations&) = delete;
  LazyTranslations& operator=(const LazyTranslations&) = delete;

  const TranslationMap& get() const;

 private:
  std::function<TranslationMap()> build_;
  mutable std::once_flag once_;
  mutable TranslationMap map_;
};

// TRANSLATIONS: the map of the embedded tables.
const TranslationMap& builtin_translations();

}  // namespace peloryn
