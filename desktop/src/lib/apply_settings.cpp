// The one path through which every settings change is applied.

#include "lib/apply_settings.h"

#include <mutex>
#include <utility>

#include "data/data.h"
#include "lib/app_state.h"
#include "lib/refresh.h"
#include "lib/setup.h"
#include "peloryn/shell/app.h"
#include "settings_model/settings_file.h"
#include "tray/tray.h"

namespace peloryn {

namespace {

Settings swap_in(AppState& state, const Settings& next) {
  std::lock_guard lock(state.settings_mutex);
  Settings old = std::move(state.settings);
  state.settings = clone_settings(next);
  return old;
}

// The menu is built even without the icon; it replaces the old one only
// when both exist.
void rebuild_tray_menu(shell::App& app) {
  auto menu = build_tray_menu(app);
  if (!menu) return;
  // The tray belongs to the main thread: at once there, else posted.
  app.run_on_main_thread([&app, menu = std::move(menu).value()]() mutable {
    if (app.tray().has_icon(TRAY_ID)) (void)app.tray().set_menu(TRAY_ID, std::move(menu));
  });
}

}  // namespace

void apply_settings(shell::App& app, Settings input) {
  Settings next = normalize_settings(std::move(input));
  const Settings old = swap_in(*managed_app_state(app), next);
  write_settings(app.paths(), next);
  sync_autostart(app, next.autostart);
  rebuild_tray_menu(app);
  if (next.clock != old.clock) set_widget_backdrop(app, !next.clock);
  (void)app.emit("settings-changed", settings_to_value(next));
  if (cache_key(old) != cache_key(next)) refresh_after_change(app, std::move(next));
}

}  // namespace peloryn
