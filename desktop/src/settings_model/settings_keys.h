#pragma once
// The JSON keys of Settings and City in field order: the order written and
// the order of the array forms read.

#include <array>
#include <string_view>

namespace peloryn::settings_detail {

inline constexpr std::array<std::string_view, 19> SETTINGS_KEYS = {
    "city",   "school",    "method",     "asr",      "lang",  "notify", "adhan",
    "sound",  "prayers",   "jumuah",     "quiet",    "clock", "size",   "theme",
    "hour12", "autostart", "autoUpdate", "expanded", "pos"};

inline constexpr std::array<std::string_view, 5> CITY_KEYS = {"slug", "name", "region", "country",
                                                              "tz"};

}  // namespace peloryn::settings_detail
