// The notification-area icon: the menu opens on a right click only, a left
// click expands or collapses the widget.

#include <memory>
#include <string>

#include "app_state/events.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/fatal.h"
#include "settings_apply/apply_settings.h"
#include "tray/tray.h"
#include "updates/updates.h"

namespace peloryn {

// Without a default window icon the app stops at once. The follower is registered before the menu
// is built, so it stays registered even when the build fails and no icon is made. Until the icon
// exists, rebuild_tray_menu drops every menu it builds.
Status create_tray_icon(shell::App& app) {
  const auto& icon = app.default_window_icon();
  if (!icon) shell::fatal("app icon");
  app.manage(std::make_shared<SettingsFollower>(SettingsFollower{rebuild_tray_menu}));
  auto menu = build_tray_menu(app);
  if (!menu) return Error{menu.error()};

  shell::TrayIconDefinition definition;
  definition.id = std::string(TRAY_ID);
  definition.icon = *icon;
  definition.tooltip = "Peloryn";
  definition.menu = std::move(menu).value();
  // Left clicks go to on_tray_icon_event instead, so the menu opens on a right click only.
  definition.menu_on_left_click = false;
  definition.on_menu_event = on_tray_menu_event;
  definition.on_icon_event = on_tray_icon_event;
  return app.tray().create_icon(std::move(definition));
}

void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  using Event = shell::TrayIconEvent;
  // Only the release of a left click toggles the widget. Presses and other event kinds are
  // ignored, and a failed emit is dropped.
  if (event.kind == Event::Kind::click && event.button == Event::Button::left &&
      event.state == Event::ButtonState::up) {
    (void)emit_to_widget(app, "toggle-expand");
  }
}

void tray_update_task(shell::App& app) { check_for_updates(app, true); }

}  // namespace peloryn
