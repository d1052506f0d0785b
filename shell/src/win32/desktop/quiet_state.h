#pragma once
// The user's notification state as the shell reports it
// (SHQueryUserNotificationState).

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::win32 {

class ShellQuietState final : public SystemState {
 public:
  // Any thread.
  Result<UserNotificationState> user_notification_state() override;
};

}  // namespace peloryn::shell::win32
