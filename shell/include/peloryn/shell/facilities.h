#pragma once
// The desktop services that the program asks of the shell besides windows.

#include <string_view>

#include "peloryn/result.h"

namespace peloryn::shell {

// A system notification with a title and a body, nothing else set.
class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual Status show(std::string_view title, std::string_view body) = 0;
};

// The entry that starts the program when the user signs in. The extra
// launch arguments are given once, when the facility is registered.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

// Opens an address in the user's default browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual Status open_url(std::string_view url) = 0;
};

// The user's notification state, with the numbers of the Windows
// QUERY_USER_NOTIFICATION_STATE values, so that the reminder logic decides
// from the same states on every system.
enum class UserNotificationState {
  not_present = 1,
  busy = 2,
  running_d3d_full_screen = 3,
  presentation_mode = 4,
  accepts_notifications = 5,
  quiet_time = 6,
  app = 7,
};

class SystemState {
 public:
  virtual ~SystemState() = default;
  virtual Result<UserNotificationState> user_notification_state() = 0;
};

}  // namespace peloryn::shell
