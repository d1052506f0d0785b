#include "system_state.h"

// shellapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "win32_error.h"

namespace peloryn::shell::win32 {

Result<UserNotificationState> Win32SystemState::user_notification_state() {
  QUERY_USER_NOTIFICATION_STATE state{};
  const HRESULT result = SHQueryUserNotificationState(&state);
  if (FAILED(result)) {
    return Error{
        win32_error_text("SHQueryUserNotificationState", static_cast<unsigned long>(result))};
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
