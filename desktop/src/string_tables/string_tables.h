#pragma once
// The string tables, compiled in from the pages' own i18n files.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peloryn {

std::optional<std::string> lookup_translation(std::string_view lang, std::string_view section,
                                              std::string_view key);
// The language, then "en", then the key itself.
std::string translate(std::string_view lang, std::string_view section, std::string_view key);
// translate in section "app", each "{name}" filled in order.
std::string translate_args(std::string_view lang, std::string_view key,
                           const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace peloryn
