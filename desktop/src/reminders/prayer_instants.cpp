/*
 * Reads prayer instants out of month documents and tells whether a date text names a Friday.
 * gather_instants walks the days array and each day's times object, keeping every name from
 * PRAYERS whose value instant_seconds accepts, tagged with that day's date text. is_friday parses
 * such a date text from the front with digits and take, each of which advances the view only on
 * success, and then asks std::chrono for the weekday.
 */
#include <charconv>
#include <chrono>
#include <optional>

#include "reminders/scheduler.h"
#include "service_client/service_client.h"

namespace peloryn {
namespace {

// Leading ASCII digits, at least one and at most `most`, as a number.
std::optional<int> digits(std::string_view& text, std::size_t most) {
  std::size_t count = 0;
  while (count < text.size() && count < most && text[count] >= '0' && text[count] <= '9') {
    ++count;
  }
  // With no leading digit nothing is consumed. The callers here allow at most five digits, so
  // from_chars always fits the value in an int.
  if (count == 0) return std::nullopt;
  int number = 0;
  std::from_chars(text.data(), text.data() + count, number);
  text.remove_prefix(count);
  return number;
}

bool take(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

void gather_instants(const nlohmann::json& document, std::vector<PrayerInstant>& instants) {
  // A document that is not an object, or that has no array under "days", appends nothing.
  const auto days = document.is_object() ? document.find("days") : document.end();
  if (!document.is_object() || days == document.end() || !days->is_array()) return;
  for (const nlohmann::json& day : *days) {
    if (!day.is_object()) continue;
    const auto date = day.find("date");
    // A day without a string date still gives its instants, with an empty date, which is_friday
    // then rejects.
    const std::string date_text =
        date != day.end() && date->is_string() ? date->get<std::string>() : std::string();
    const auto times = day.find("times");
    if (times == day.end() || !times->is_object()) continue;
    for (const std::string_view name : PRAYERS) {
      const auto value = times->find(name);
      // A missing prayer, or a value that instant_seconds refuses, is skipped without affecting
      // the others.
      if (value == times->end()) continue;
      if (const auto at = instant_seconds(*value)) {
        instants.push_back({std::string(name), *at, date_text});
      }
    }
  }
}

bool is_friday(std::string_view date) {
  // Year, month and day as "%Y-%m-%d" reads them: a signed year, a month and
  // a day of one or two digits, and nothing after them.
  const bool negative = take(date, '-');
  // At most one sign is taken, and a '+' only when there was no '-'.
  if (!negative) take(date, '+');
  const auto year = digits(date, 5);
  if (!year || !take(date, '-')) return false;
  const auto month = digits(date, 2);
  if (!month || !take(date, '-')) return false;
  const auto day = digits(date, 2);
  if (!day || !date.empty()) return false;
  using namespace std::chrono;
  // For example, "2024-03-15" reads as 2024, 3 and 15, which is a Friday. ok() rejects impossible
  // dates such as "2024-02-30" before sys_days uses them.
  const year_month_day ymd{std::chrono::year(negative ? -*year : *year),
                           std::chrono::month(static_cast<unsigned>(*month)),
                           std::chrono::day(static_cast<unsigned>(*day))};
  return ymd.ok() && weekday(sys_days(ymd)) == Friday;
}

}  // namespace peloryn
