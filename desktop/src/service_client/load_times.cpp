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

}  // namespace

std::optional<std::pair<nlohmann::json, Age>> read_saved_times(const ServiceEnv& env,
                                                               const Settings& settings,
                                                               std::string_view month) {
  if (!is_month_text(month)) {
    return std::nullopt;
  }
  const auto path = times_cache_path(env, settings, month);
  if (!path) {
    return std::nullopt;
  }
  // A cached file that isn't this month's document (written by an older
  // build, or by hand) counts as absent, so that a recovered service
  // replaces it.
  auto cached = read_cache_file(*path, env.now(), MONTH_DOCUMENT_LIMIT);
  if (!cached || !is_month_document(cached->first, month)) {
    return std::nullopt;
  }
  return cached;
}

Result<nlohmann::json> load_times(Age max_age, const ServiceEnv& env, const Settings& settings,
                                  std::string_view month) {
  if (!is_month_text(month)) {
    return Error{"month"};
  }
  if (!settings.city) {
    return Error{"no city"};
  }
  std::optional<nlohmann::json> kept;
  if (auto saved = read_saved_times(env, settings, month)) {
    if (saved->second < max_age) {
      return std::move(saved->first);
    }
    kept = std::move(saved->first);
  }
  auto fetched = fetch_service_json(env, times_query(settings, month), MONTH_DOCUMENT_LIMIT);
  std::string error;
  if (!fetched) {
    error = fetched.error();
  } else if (!is_month_document(fetched.value(), month)) {
    error = "unexpected response";
  } else {
    // Without a cache folder the answer is still shown; nothing is kept.
    if (const auto path = times_cache_path(env, settings, month)) {
      write_cache_file(*path, fetched.value());
    }
    return fetched;
  }
  if (kept) {
    return std::move(*kept);
  }
  return Error{std::move(error)};
}

}  // namespace peloryn
