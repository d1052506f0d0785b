#pragma once
// The embedded table texts, in the order of LANGS. The definition is
// generated at build time from src/i18n/*.json (desktop/cmake/translations.cmake).

#include <array>
#include <cstddef>
#include <string_view>

#include "i18n_languages.h"

namespace peloryn {

struct TranslationSource {
  std::string_view code;
  std::string_view text;
};

inline constexpr std::size_t TRANSLATION_SOURCES_COUNT = LANGS.size();

extern const std::array<TranslationSource, TRANSLATION_SOURCES_COUNT> TRANSLATION_SOURCES;

}  // namespace peloryn
