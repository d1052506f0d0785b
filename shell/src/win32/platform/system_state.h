#pragma once
// The Windows forms of what the backends ask of the system besides windows.

#include <cstdint>
#include <optional>

#include "peloryn/shell/facilities.h"
#include "peloryn/shell/types.h"

namespace peloryn::shell::win32 {

// The user's notification state from SHQueryUserNotificationState.
class Win32SystemState final : public SystemState {
 public:
  Result<UserNotificationState> user_notification_state() override;
};

// The build number that RtlGetVersion reports (GetVersionEx answers what
// the program's manifest claims, not the system); 0 when it fails.
std::uint32_t windows_build_number();

// The icon group the program file carries for its windows, loaded at the
// system icon size, as RGBA pixels; none when the module has no such icon.
inline constexpr int DEFAULT_ICON_RESOURCE = 32512;
std::optional<Icon> module_window_icon();

}  // namespace peloryn::shell::win32
