/*
 * Parses each embedded table text into the language map. The process-wide map is built lazily,
 * once, through a std::call_once guard.
 */
#include "string_tables/translation_map.h"

namespace peloryn {

TranslationMap build_translations(std::span<const TranslationSource> rows) {
  TranslationMap map;
  for (const TranslationSource& row : rows) {
    // Parsing never throws. A bad text is kept as null, so that language finds nothing and
    // translate falls back to "en".
    nlohmann::json value = nlohmann::json::parse(row.text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) value = nullptr;
    map.insert_or_assign(std::string(row.code), std::move(value));
  }
  return map;
}

const TranslationMap& LazyTranslations::get() const {
  // If build_ throws, call_once leaves the flag unset, and the next get() builds again.
  std::call_once(once_, [this] { map_ = build_(); });
  return map_;
}

const TranslationMap& builtin_translations() {
  // A function-local static, initialised once even when threads race.
  static const LazyTranslations translations(
      [] { return build_translations(TRANSLATION_SOURCES); });
  return translations.get();
}

}  // namespace peloryn
