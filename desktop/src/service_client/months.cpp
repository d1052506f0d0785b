/*
 * Names calendar months as year-dash-two-digit-month text, counted by offset from a given instant,
 * and checks that a text has that form.
 */
#include <cstdio>

#include "service_client/service_client.h"

namespace peloryn {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Floor division and a non-negative remainder, so that negative offsets
// cross year boundaries.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // C++ division truncates toward zero, so floor_div(-1, 12) first gives q = 0. The remainder is
  // nonzero and the signs differ, so it returns -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::string month_string(std::int32_t offset, std::chrono::system_clock::time_point now) {
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
  // n counts months from year zero. For January of year 10 with offset -1, n = 120 + 0 - 1 = 119,
  // which gives year 9 and month 119 - 108 + 1 = 12, written as "9-12".
  const std::int64_t n = std::int64_t{offset} + 12 * std::int64_t{int(today.year())} +
                         (std::int64_t{unsigned(today.month())} - 1);
  const std::int64_t year = floor_div(n, 12);
  const std::int64_t month = n - 12 * year + 1;
  char text[32];
  std::snprintf(text, sizeof text, "%lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month));
  return text;
}

std::string month_string(std::int32_t offset) {
  return month_string(offset, std::chrono::system_clock::now());
}

bool is_month_text(std::string_view month) {
  if (month.size() != 7 || month[4] != '-') {
    return false;
  }
  for (const std::size_t i : {0, 1, 2, 3, 5, 6}) {
    if (!is_digit(month[i])) {
      return false;
    }
  }
  // Only the month is range-checked, to 1–12; any four digits pass as the year.
  const int number = (month[5] - '0') * 10 + (month[6] - '0');
  return number >= 1 && number <= 12;
}

}  // namespace peloryn
