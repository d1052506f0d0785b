#pragma once
// System notifications through libnotify (freedesktop notifications on the
// session bus): a title and a body, no sound of their own.

#include <mutex>
#include <string>

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::gtk {

class DesktopNotifications final : public Notifications {
 public:
  explicit DesktopNotifications(const std::string& app_name);
  ~DesktopNotifications() override;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Any thread; a blocking call on the session bus.
  Status show(std::string_view title, std::string_view body) override;

 private:
  std::mutex mutex_;  // libnotify's shared proxy is not thread-safe
};

}  // namespace peloryn::shell::gtk
