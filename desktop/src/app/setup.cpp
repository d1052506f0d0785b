// The setup hook: turns the configured application into the running widget.

#include "app/setup.h"

#include <system_error>
#include <thread>

#include "app/crash_log.h"
#include "app_state/app_state.h"
#include "app_state/events.h"
#include "widget_backdrop/backdrop.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/fatal.h"
#include "reminders/reminders.h"
#include "service_client/refresh.h"
#include "settings_apply/apply_settings.h"
#include "settings_apply/sync_autostart.h"
#include "settings_model/settings_file.h"
#include "settings_window/settings_window.h"
#include "tray/tray.h"
#include "updates/updates.h"
#include "widget_window/place_widget.h"
#include "widget_window/widget_fit.h"

namespace peloryn {

namespace {

void install_crash_log(shell::App& app) {
  const auto& log_dir = app.paths().log_dir;
  if (!log_dir) return;
  shell::set_fatal_hook(crash_log_hook(*log_dir, app.version(), shell::take_fatal_hook()));
}

void start_reminder_thread(shell::App& app) {
  try {
    std::thread([&app] { reminder_loop(app); }).detach();
  } catch (const std::system_error& error) {
    shell::fatal(error.what());
  }
}

// What follows a built tray: the start-at-login entry, the city step of a
// first start, the refresh, the reminders and the update check.
void finish_setup(shell::App& app, const Settings& settings) {
  sync_autostart(app, settings.autostart);
  // A city without a zone cannot place a single time: it is asked for again.
  if (!settings.city || settings.city->tz.empty()) open_setup_window(app, "city");
  times_refresh_loop(app);
  start_reminder_thread(app);
  auto_update_loop(app);
}

}  // namespace

Status setup_app(shell::App& app) {
  install_crash_log(app);
  const Settings settings = normalize_settings(read_settings_file(app.paths()));
  app.manage(std::make_shared<AppState>(clone_settings(settings)));

  const auto widget = app.window(WIDGET_LABEL);
  if (!widget) shell::fatal("widget window");
  place_widget(*widget, settings);
  set_widget_backdrop(app, !settings.clock);
  (void)widget->on_window_event(
      [&app](const shell::WindowEvent& event) { on_widget_window_event(app, event); });
  (void)widget->show();

  if (auto tray = create_tray_icon(app); !tray) return tray;
  finish_setup(app, settings);
  return {};
}

}  // namespace peloryn
