/*
 * Wraps libnotify: the constructor starts it under the program's name, show sends one
 * notification, and the destructor ends libnotify if it is still started.
 */
#include "notifications.h"

#include <libnotify/notify.h>

namespace peloryn::shell::gtk {

DesktopNotifications::DesktopNotifications(const std::string& app_name) {
  notify_init(app_name.c_str());
}

DesktopNotifications::~DesktopNotifications() {
  std::lock_guard lock(mutex_);
  if (notify_is_initted()) notify_uninit();
}

Status DesktopNotifications::show(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  const std::string summary(title);
  const std::string text(body);
  NotifyNotification* notification =
      notify_notification_new(summary.c_str(), text.c_str(), nullptr);
  // Asks the notification server to play no sound for this notification.
  notify_notification_set_hint(notification, "suppress-sound", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return {};
  // libnotify can fail without setting a GError, so a fixed message is used in that case.
  std::string message = error != nullptr ? error->message : "the notification was not shown";
  g_clear_error(&error);
  return Error{std::move(message)};
}

}  // namespace peloryn::shell::gtk
