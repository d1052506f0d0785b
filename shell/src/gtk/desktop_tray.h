#pragma once
// The notification-area icon and its menu through libayatana-appindicator3
// (a StatusNotifierItem). Such an icon can't report a left click, so every
// menu here starts with one item of this backend, named by the icon's
// tooltip, that tells the icon handler a left-button release happened.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "main_thread.h"
#include "peloryn/shell/tray.h"

namespace peloryn::shell::gtk {

class DesktopTray final : public Tray {
 public:
  // The icons' pictures are written to `icon_dir` for the indicator to read.
  DesktopTray(App& app, const MainThread& main, std::filesystem::path icon_dir);
  ~DesktopTray() override;
  DesktopTray(const DesktopTray&) = delete;
  DesktopTray& operator=(const DesktopTray&) = delete;

  Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
  Status create_icon(TrayIconDefinition definition) override;
  bool has_icon(std::string_view id) override;
  Status set_menu(std::string_view id, Menu menu) override;

  // Main thread; null for an unknown id.
  AppIndicator* indicator(std::string_view id) const;

  struct IconState;

 private:
  Status attach_menu(IconState& icon, const Menu& menu);

  App& app_;
  const MainThread& main_;
  std::filesystem::path icon_dir_;
  std::map<std::string, std::unique_ptr<IconState>, std::less<>> icons_;  // main thread
  unsigned picture_serial_ = 0;
};

}  // namespace peloryn::shell::gtk
