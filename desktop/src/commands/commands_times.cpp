// The commands that answer the service's documents.

#include <algorithm>
#include <string>

#include "app_state/app_state.h"
#include "commands/commands_bodies.h"
#include "peloryn/shell/app.h"
#include "service_client/refresh.h"
#include "service_client/service_client.h"

namespace peloryn::commands {

namespace {

constexpr Age PAGE_TIMES_MAX_AGE{43200, 0};
constexpr Age CITY_INDEX_MAX_AGE{2592000, 0};
constexpr Age NO_CACHE{0, 0};

std::string known_language_or_english(const std::string& lang) {
  const bool known = std::find(LANGS.begin(), LANGS.end(), lang) != LANGS.end();
  return known ? lang : std::string("en");
}

}  // namespace

Result<Settings> settings_arg(const shell::CommandCall& call) {
  auto value = shell::value_arg(call, "settings");
  if (!value) return Error{value.error()};
  auto settings = settings_from_value(value.value());
  if (!settings) return Error{shell::argument_error(call.name, "settings", settings.error())};
  return settings;
}

// A saved copy answers at once, whatever its age, so that a service that
// hangs never keeps the widget's times from it; a copy older than the
// page's bound is asked for again behind it, and the widget reloads when
// the new one is kept.
Answer get_times(shell::App& app, const shell::CommandCall& call) {
  const auto month = shell::string_arg(call, "month");
  if (!month) return Error{month.error()};
  Settings settings = managed_app_state(app)->clone_settings();
  const ServiceEnv env = service_env(app);
  if (auto saved = read_saved_times(env, settings, month.value())) {
    if (!(saved->second < PAGE_TIMES_MAX_AGE)) {
      refresh_month_behind(app, std::move(settings), month.value(), PAGE_TIMES_MAX_AGE);
    }
    return std::move(saved->first);
  }
  return load_times(PAGE_TIMES_MAX_AGE, env, settings, month.value());
}

Answer preview_times(shell::App& app, const shell::CommandCall& call) {
  auto input = settings_arg(call);
  if (!input) return Error{input.error()};
  const Settings settings = normalize_settings(std::move(input).value());
  const ServiceEnv env = service_env(app);
  return load_times(PAGE_TIMES_MAX_AGE, env, settings, month_string(0, env.now()));
}

Answer locate(shell::App& app, const shell::CommandCall&) {
  return fetch_json(NO_CACHE, service_env(app), "/api/locate", std::nullopt);
}

// The index (thousands of rows) goes to the page as the text it came in.
TextAnswer city_index(shell::App& app, const shell::CommandCall& call) {
  const auto requested = shell::string_arg(call, "lang");
  if (!requested) return Error{requested.error()};
  const std::string lang = known_language_or_english(requested.value());
  const std::string cache_name = "cities-" + lang + ".json";
  auto text = fetch_json_text(CITY_INDEX_MAX_AGE, service_env(app),
                              "/data/search-" + lang + ".json", cache_name, CITY_INDEX_LIMIT,
                              &managed_app_state(app)->city_indexes, is_city_index_text);
  if (!text) return Error{text.error()};
  return shell::JsonText{std::move(text).value()};
}

}  // namespace peloryn::commands
