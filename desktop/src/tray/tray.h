#pragma once
#include "peloryn/result.h"
#include "peloryn/shell/tray.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
inline constexpr std::string_view TRAY_ID = "peloryn";
Result<shell::Menu> build_tray_menu(shell::App& app);
// Puts a menu of the current settings in place of the icon's menu.
void rebuild_tray_menu(shell::App& app);
void on_tray_menu_event(shell::App& app, const shell::TrayMenuEvent& event);
void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);
// The icon with its menu, as the setup step creates it (a fatal "app icon"
// without the default window icon); from then on every applied settings
// change rebuilds the menu.
Status create_tray_icon(shell::App& app);
void tray_update_task(shell::App& app);
}  // namespace peloryn
