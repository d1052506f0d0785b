#include "desktop/quiet_state.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace peloryn::shell::win32 {

Result<UserNotificationState> ShellQuietState::user_notification_state() {
  QUERY_USER_NOTIFICATION_STATE state{};
  const HRESULT result = SHQueryUserNotificationState(&state);
  if (FAILED(result)) {
    return Error{"cannot read the notification state (" + std::to_string(static_cast<unsigned long>(result)) + ")"};
  }
  const int value = static_cast<int>(state);
  // The shell's numbers are the interface's; one it adds later counts as
  // accepting, as nothing says otherwise.
  if (value < static_cast<int>(UserNotificationState::not_present) ||
      value > static_cast<int>(UserNotificationState::app)) {
    return UserNotificationState::accepts_notifications;
  }
  return static_cast<UserNotificationState>(value);
}

}  // namespace peloryn::shell::win32
