#include <chrono>

#include "app_state/app_state.h"
#include "app_state/events.h"
#include "peloryn/shell/app.h"
#include "service_client/service_client.h"
#include "string_tables/string_tables.h"
#include "updates/updates.h"

namespace peloryn {
namespace {

constexpr std::chrono::seconds FIRST_CHECK_DELAY{60};
constexpr std::chrono::seconds CHECK_INTERVAL{21600};

void schedule_cycle(shell::App& app, const ServiceEnv& env, std::chrono::seconds pause);

void auto_update_cycle(shell::App& app, const ServiceEnv& env) {
  bool enabled = false;
  {
    const auto state = managed_app_state(app);
    std::lock_guard lock(state->settings_mutex);
    enabled = state->settings.autoUpdate;
  }
  if (enabled) check_for_updates(app, false, env);
  schedule_cycle(app, env, CHECK_INTERVAL);
}

// The pause follows the check; no worker is held while it lasts. A check
// asks the service, so the cycle runs on the blocking workers.
void schedule_cycle(shell::App& app, const ServiceEnv& env, std::chrono::seconds pause) {
  app.tasks().spawn_after(pause, [&app, env] {
    app.tasks().spawn_blocking([&app, env] { auto_update_cycle(app, env); });
  });
}

}  // namespace

void check_for_updates(shell::App& app, bool manual) {
  check_for_updates(app, manual, service_env(app));
}

void check_for_updates(shell::App& app, bool manual, const ServiceEnv& env) {
  // Never cached: a maximum age of 0 and no cache file.
  const std::string latest =
      manifest_version(fetch_json(Age{}, env, UPDATE_MANIFEST_PATH, std::nullopt));
  std::string lang;
  {
    const auto state = managed_app_state(app);
    std::lock_guard lock(state->settings_mutex);
    lang = state->settings.lang;
  }
  if (is_newer(latest, app.version())) {
    (void)emit_text_to_widget(app, "update-available", latest);
    if (manual) open_update_page(app);
  } else if (manual) {
    // A check that read no version must not claim the program is current.
    const std::string_view outcome = latest.empty() ? "updateFailed" : "upToDate";
    (void)app.notifications().show(app.context().product_name, translate(lang, "app", outcome));
  }
}

void open_update_page(shell::App& app) {
  (void)app.opener().open_url(std::string(BASE_URL) + std::string(UPDATE_PAGE_PATH));
}

void auto_update_loop(shell::App& app) { auto_update_loop(app, service_env(app)); }

void auto_update_loop(shell::App& app, const ServiceEnv& env) {
  schedule_cycle(app, env, FIRST_CHECK_DELAY);
}

}  // namespace peloryn
