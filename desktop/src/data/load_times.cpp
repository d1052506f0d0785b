/*
 * Loads one month of prayer times for the given settings by the same age rule as a plain fetch. A
 * fresh cached month answers at once and a stale one is held back. Only a response that is a
 * version-1 document with a days array is cached and answered. A failed or unexpected fetch falls
 * back to the stale copy, and otherwise to its error.
 */
#include "data/data.h"

namespace peloryn {

namespace {

std::string times_query(const Settings& settings, std::string_view month) {
  // The values go in as they stand; the client makes the address a valid URL.
  std::string query = "/api/times?city=" + settings.city->slug + "&month=" + std::string(month) +
                      "&school=" + settings.school + "&lang=" + settings.lang;
  // The method and asr are sent only for the sunni school; with any other school they are left out
  // even when set.
  if (settings.school == "sunni") {
    if (settings.method) {
      query += "&method=" + *settings.method;
    }
    if (settings.asr) {
      query += "&asr=" + *settings.asr;
    }
  }
  return query;
}

// Only the version and the list of days are the program's business; the
// pages read the rest.
bool is_month_document(const nlohmann::json& document) {
  if (!document.is_object()) {
    return false;
  }
  const auto v = document.find("v");
  const auto days = document.find("days");
  // The version must be the integer 1, so 1.0 or "1" is refused.
  const bool version_one =
      v != document.end() && v->is_number_integer() && v->get<std::int64_t>() == 1;
  return version_one && days != document.end() && days->is_array();
}

}  // namespace

Result<nlohmann::json> load_times(Age max_age, const ServiceEnv& env, const Settings& settings,
                                  std::string_view month) {
  if (!is_month_text(month)) {
    return Error{"month"};
  }
  const auto path = times_cache_path(env, settings, month);
  if (!path) {
    return Error{"no city"};
  }
  std::optional<nlohmann::json> kept;
  if (auto cached = read_cache_file(*path, env.now())) {
    if (cached->second < max_age) {
      return std::move(cached->first);
    }
    kept = std::move(cached->first);
  }
  auto fetched = fetch_service_json(env, times_query(settings, month));
  std::string error;
  if (!fetched) {
    error = fetched.error();
  } else if (!is_month_document(fetched.value())) {
    error = "unexpected response";
  } else {
    write_cache_file(*path, fetched.value());
    return fetched;
  }
  if (kept) {
    return std::move(*kept);
  }
  return Error{std::move(error)};
}

}  // namespace peloryn
