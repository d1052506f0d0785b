/*
 * Declares one object that implements the five desktop service interfaces over the shared headless
 * state. HeadlessApp hands out references to this single object for each interface.
 */
#pragma once
// The headless desktop services: notifications, start at login, the URL
// opener, the tray and the quiet state, all kept as records.

#include <memory>

#include "headless_state.h"

namespace peloryn::shell {

class HeadlessServices final : public Notifications,
                               public Autostart,
                               public UrlOpener,
                               public Tray,
                               public SystemState {
 public:
  HeadlessServices(std::shared_ptr<HeadlessState> state, const Registrations& registrations);

  Status show(std::string_view title, std::string_view body) override;
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;
  Status open_url(std::string_view url) override;
  Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
  Status create_icon(TrayIconDefinition definition) override;
  bool has_icon(std::string_view id) override;
  Status set_menu(std::string_view id, Menu menu) override;
  Result<UserNotificationState> user_notification_state() override;

 private:
  // Journals the entry, enforces the registration if one is named, and then applies the failure
  // switch.
  Status check(HeadlessFacility facility, std::string_view registration, const std::string& entry);
  Status set_autostart(bool enabled, HeadlessFacility facility, const std::string& entry);

  std::shared_ptr<HeadlessState> state_;
  // Held by reference, so the Registrations object must outlive this one. In HeadlessApp it is the
  // app's own member.
  const Registrations& registrations_;
};

}  // namespace peloryn::shell
