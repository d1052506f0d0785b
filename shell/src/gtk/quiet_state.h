#pragma once
// The user's notification state on this desktop: a full-screen active
// window counts as busy; the desktop's do-not-disturb, where it can be
// read, as quiet time; anything else accepts notifications.

#include "main_thread.h"
#include "peloryn/shell/facilities.h"

namespace peloryn::shell::gtk {

class DesktopQuietState final : public SystemState {
 public:
  explicit DesktopQuietState(const MainThread& main) : main_(main) {}
  // Any thread; the display is read on the main thread.
  Result<UserNotificationState> user_notification_state() override;

 private:
  const MainThread& main_;
};

}  // namespace peloryn::shell::gtk
