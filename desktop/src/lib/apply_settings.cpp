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

struct Swapped {
  Settings old;
  Settings next;
};

// The fields taken from the current settings are read under the same lock
// as the swap, so that a drag saved meanwhile is never undone.
Swapped swap_in(AppState& state, Settings input, SettingsSource source) {
  std::lock_guard lock(state.settings_mutex);
  if (source == SettingsSource::settings_page) {
    input.pos = state.settings.pos;
    input.expanded = state.settings.expanded;
    input.adhan = state.settings.adhan;
  }
  Swapped swapped{std::move(state.settings), normalize_settings(std::move(input))};
  state.settings = clone_settings(swapped.next);
  return swapped;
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

Status apply_settings(shell::App& app, Settings input, SettingsSource source) {
  auto [old, next] = swap_in(*managed_app_state(app), std::move(input), source);
  Status written = write_settings(app.paths(), next);
  sync_autostart(app, next.autostart);
  rebuild_tray_menu(app);
  if (next.clock != old.clock) set_widget_backdrop(app, !next.clock);
  (void)app.emit("settings-changed", settings_to_value(next));
  if (cache_key(old) != cache_key(next)) refresh_after_change(app, std::move(next));
  return written;
}

}  // namespace peloryn
