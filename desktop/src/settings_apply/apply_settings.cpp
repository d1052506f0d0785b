// The one path through which every settings change is applied.

#include "settings_apply/apply_settings.h"

#include <mutex>
#include <utility>

#include "app_state/app_state.h"
#include "widget_backdrop/backdrop.h"
#include "peloryn/shell/app.h"
#include "service_client/refresh.h"
#include "service_client/service_client.h"
#include "settings_apply/sync_autostart.h"
#include "settings_model/settings_file.h"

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

void tell_follower(shell::App& app) {
  if (const auto follower = app.state<SettingsFollower>()) follower->follow(app);
}

}  // namespace

Status apply_settings(shell::App& app, Settings input, SettingsSource source) {
  auto [old, next] = swap_in(*managed_app_state(app), std::move(input), source);
  Status written = write_settings(app.paths(), next);
  sync_autostart(app, next.autostart);
  tell_follower(app);
  if (next.clock != old.clock) set_widget_backdrop(app, !next.clock);
  (void)app.emit("settings-changed", settings_to_value(next));
  if (cache_key(old) != cache_key(next)) refresh_after_change(app, std::move(next));
  return written;
}

}  // namespace peloryn
