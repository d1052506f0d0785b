#pragma once
// The notification-area icons (Shell_NotifyIconW, version 4) with their
// popup menus, served by a hidden window of the main thread that also hears
// the shell's "TaskbarCreated" broadcast and adds the icons again.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "desktop/icon.h"
#include "desktop/main_thread.h"
#include "desktop/popup_menu.h"
#include "peloryn/shell/tray.h"

namespace peloryn::shell::win32 {

class NotifyTray final : public Tray {
 public:
  NotifyTray(App& app, const MainThread& main);
  ~NotifyTray() override;  // main thread; the icons leave the notification area
  NotifyTray(const NotifyTray&) = delete;
  NotifyTray& operator=(const NotifyTray&) = delete;

  Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
  Status create_icon(TrayIconDefinition definition) override;
  bool has_icon(std::string_view id) override;
  Status set_menu(std::string_view id, Menu menu) override;

  // Any thread. Takes the icon out of the notification area.
  Status remove_icon(std::string_view id);
  // Any thread. A balloon on the first icon, silent; fails without an icon.
  Status show_balloon(std::string_view title, std::string_view body);

  // Main thread: what the shell talks to, for the backend's tests.
  HWND window() const { return window_; }
  static constexpr UINT CALLBACK_MESSAGE = WM_APP + 3;
  std::optional<UINT> icon_number(std::string_view id) const;

 private:
  struct IconState {
    TrayIconDefinition definition;
    UINT number = 0;
    IconHandle picture;
    std::shared_ptr<PopupMenu> menu;
  };

  Status ensure_window();
  bool add_to_shell(const IconState& icon) const;
  void delete_from_shell(const IconState& icon) const;
  IconState* icon_by_number(UINT number);
  void on_callback(WPARAM wparam, LPARAM lparam);
  void show_menu(IconState& icon, POINT anchor);
  void icon_event(IconState& icon, TrayIconEvent event);
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  App& app_;
  const MainThread& main_;
  HWND window_ = nullptr;
  UINT taskbar_created_ = 0;
  UINT next_number_ = 1;
  std::map<std::string, std::unique_ptr<IconState>, std::less<>> icons_;  // main thread
};

}  // namespace peloryn::shell::win32
