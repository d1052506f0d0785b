#pragma once
// Whether a tray host shows the notification-area icon. An indicator icon is
// drawn by a StatusNotifierWatcher on the session bus (a panel or a shell
// extension); without one the icon, and with it the menu and Quit, never
// appear, so the user is told on the standard error stream.

#include <string_view>

namespace peloryn::shell::gtk {

inline constexpr const char* STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher";

// Asks the session bus whether the watcher's name has an owner; false when
// there is no session bus either.
bool tray_host_present();

// The line printed when no tray host exists: what is missing and how to end
// the program (process `pid`).
void warn_without_tray_host(std::string_view product, long pid);

}  // namespace peloryn::shell::gtk
