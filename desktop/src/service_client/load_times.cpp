#include "service_client/service_client.h"

namespace peloryn {

namespace {

std::string times_query(const Settings& settings, std::string_view month) {
  // The values go in as they stand; the client makes the address a valid URL.
  std::string query = "/api/times?city=" + settings.city->slug + "&month=" + std::string(month) +
                      "&school=" + settings.school + "&lang=" + settings.lang;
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

constexpr const char* DAY_INSTANTS[] = {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"};

// What the reminder scheduler and the pages read of every day; one day
// without it would stop the widget page's loading of the whole month.
bool is_day_record(const nlohmann::json& day) {
  if (!day.is_object()) {
    return false;
  }
  const auto date = day.find("date");
  const auto times = day.find("times");
  if (date == day.end() || !date->is_string() || times == day.end() || !times->is_object()) {
    return false;
  }
  for (const char* name : DAY_INSTANTS) {
    const auto instant = times->find(name);
    if (instant == times->end() || !instant->is_number_integer()) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The version and the days are the program's business; the pages read the
// rest and pass over what they can't use.
bool is_month_document(const nlohmann::json& document) {
  if (!document.is_object()) {
    return false;
  }
  const auto v = document.find("v");
  const auto days = document.find("days");
  const bool version_one =
      v != document.end() && v->is_number_integer() && v->get<std::int64_t>() == 1;
  if (!version_one || days == document.end() || !days->is_array()) {
    return false;
  }
  for (const auto& day : *days) {
    if (!is_day_record(day)) {
      return false;
    }
  }
  return true;
}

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
  // A cached file that isn't a month document (written by an older build,
  // or by hand) counts as absent, so that a recovered service replaces it.
  auto cached = read_cache_file(*path, env.now(), MONTH_DOCUMENT_LIMIT);
  if (cached && is_month_document(cached->first)) {
    if (cached->second < max_age) {
      return std::move(cached->first);
    }
    kept = std::move(cached->first);
  }
  auto fetched = fetch_service_json(env, times_query(settings, month), MONTH_DOCUMENT_LIMIT);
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
