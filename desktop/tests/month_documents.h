#pragma once
// Month documents as the service writes them, small but whole: every day of
// the month with its six instants, the city and the method, so that
// is_month_document takes them. A marker tells copies apart.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace peloryn::testing {

// The six instants of `date` ("YYYY-MM-DD", 00:00 UTC at `start`).
inline nlohmann::json day_record(const std::string& date, std::int64_t start) {
  return {{"date", date},
          {"times",
           {{"fajr", start + 18000},
            {"sunrise", start + 22000},
            {"dhuhr", start + 43000},
            {"asr", start + 55000},
            {"maghrib", start + 64000},
            {"isha", start + 69000}}}};
}

// `month` is "YYYY-MM".
inline nlohmann::json month_document(std::string_view month, std::string_view marker,
                                     std::string_view tz = "Europe/London") {
  const std::string text(month);
  const std::chrono::year_month year_month{
      std::chrono::year{std::stoi(text.substr(0, 4))},
      std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))}};
  const std::chrono::sys_days last{year_month / std::chrono::last};
  nlohmann::json days = nlohmann::json::array();
  for (std::chrono::sys_days date{year_month / 1}; date <= last; date += std::chrono::days{1}) {
    char name[16];
    std::snprintf(name, sizeof name, "%s-%02u", text.c_str(),
                  static_cast<unsigned>(std::chrono::year_month_day{date}.day()));
    days.push_back(day_record(name, std::int64_t{date.time_since_epoch().count()} * 86400));
  }
  return {{"v", 1},
          {"month", month},
          {"marker", marker},
          {"city", {{"slug", "test/city"}, {"name", "Test City"}, {"tz", tz}}},
          {"calc", {{"methodLabel", "Test method"}}},
          {"days", days}};
}

}  // namespace peloryn::testing
