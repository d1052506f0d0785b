// What makes an answer the month document of the month asked for. A
// document that the widget can't show (no days, another month's days, no
// city, no method, a zone that no formatter takes, instants no clock can
// show) would otherwise be cached over a good copy and blank the widget
// until the copy is stale.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "peloryn/shell/platform.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

constexpr const char* DAY_INSTANTS[] = {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"};
constexpr std::int64_t SECONDS_PER_DAY = 86400;
// How far from its date's 00:00 UTC an instant of the day may lie: the
// city's zone (UTC-12 to UTC+14) and an Isha after the city's midnight
// stay well within a day before and two days after.
constexpr std::int64_t EARLIEST_FROM_DATE = -SECONDS_PER_DAY;
constexpr std::int64_t LATEST_FROM_DATE = 2 * SECONDS_PER_DAY;

bool has_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string();
}

bool is_text(const nlohmann::json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int number = 0;
  for (std::size_t i = at; i < at + count; ++i) number = number * 10 + (text[i] - '0');
  return number;
}

bool is_instant_of(const nlohmann::json& value, std::int64_t date_start) {
  const auto seconds = instant_seconds(value);
  return seconds && *seconds >= date_start + EARLIEST_FROM_DATE &&
         *seconds < date_start + LATEST_FROM_DATE;
}

// The zone formats every instant on the widget. Where the system can't
// tell, the page's own check of the zone decides.
bool is_known_zone(const nlohmann::json& city) {
  const auto tz = city.find("tz");
  if (tz == city.end() || !tz->is_string() || tz->get_ref<const std::string&>().empty()) {
    return false;
  }
  return shell::time_zone_known(tz->get_ref<const std::string&>()).value_or(true);
}

bool is_city_and_method(const nlohmann::json& document) {
  const auto city = document.find("city");
  const auto calc = document.find("calc");
  return city != document.end() && city->is_object() && has_text(*city, "name") &&
         is_known_zone(*city) && calc != document.end() && calc->is_object() &&
         has_text(*calc, "methodLabel");
}

// The day's date, its six instants about that date and an Asr by the
// other convention that is absent, null, 0 or such an instant too.
bool is_day_record(const nlohmann::json& day, std::string_view date, std::int64_t date_start) {
  if (!day.is_object()) return false;
  const auto found_date = day.find("date");
  const auto times = day.find("times");
  if (found_date == day.end() || !is_text(*found_date, date) || times == day.end() ||
      !times->is_object()) {
    return false;
  }
  for (const char* name : DAY_INSTANTS) {
    const auto instant = times->find(name);
    if (instant == times->end() || !is_instant_of(*instant, date_start)) return false;
  }
  const auto alt = day.find("asrAlt");
  return alt == day.end() || alt->is_null() || *alt == 0 || is_instant_of(*alt, date_start);
}

// Every day of the month, in order, once; `month` is a checked month text.
bool is_whole_month(const nlohmann::json& days, std::string_view month) {
  const std::chrono::year year{digits_at(month, 0, 4)};
  const std::chrono::month month_number{static_cast<unsigned>(digits_at(month, 5, 2))};
  const std::chrono::year_month_day_last last{year / month_number / std::chrono::last};
  if (days.size() != static_cast<unsigned>(last.day())) return false;
  std::chrono::sys_days date{year / month_number / 1};
  for (const auto& day : days) {
    char text[16];
    const std::chrono::year_month_day ymd{date};
    std::snprintf(text, sizeof text, "%.7s-%02u", month.data(), static_cast<unsigned>(ymd.day()));
    if (!is_day_record(day, text, date.time_since_epoch().count() * SECONDS_PER_DAY)) return false;
    date += std::chrono::days{1};
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> instant_seconds(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

bool is_month_document(const nlohmann::json& document, std::string_view month) {
  if (!is_month_text(month) || !document.is_object()) return false;
  const auto v = document.find("v");
  const auto days = document.find("days");
  const auto named = document.find("month");
  const bool version_one =
      v != document.end() && v->is_number_integer() && v->get<std::int64_t>() == 1;
  if (!version_one || days == document.end() || !days->is_array()) return false;
  if (named != document.end() && !is_text(*named, month)) return false;
  return is_city_and_method(document) && is_whole_month(*days, month);
}

}  // namespace peloryn
