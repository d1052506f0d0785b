/*
 * Decides the user's notification state from the X display and GNOME's settings. A full-screen
 * active window is checked first, then do-not-disturb, and both reads run on the main thread
 * through MainThread::call.
 */
#include "quiet_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#undef Status  // Xlib's macro would take the result type's name

#include <vector>

namespace peloryn::shell::gtk {

namespace {

// The 32-bit items of a window property, empty when it is missing.
std::vector<unsigned long> property_items(Display* display, ::Window window, const char* name) {
  std::vector<unsigned long> items;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  // Reads at most 1024 items from the start without deleting the property; Xlib hands back 32-bit
  // items as unsigned long, which the cast below relies on.
  const int status = XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType,
                                        &type, &format, &count, &remaining, &data);
  if (status == Success && data != nullptr && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

// The window manager's active window and its state, both read straight
// from the display (GDK answers only under a manager it recognises).
bool active_window_is_full_screen() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  // Wayland and other non-X11 displays always answer not full screen.
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return false;
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  // The active window can vanish between the two reads, so X errors raised here are trapped and
  // dropped.
  gdk_x11_display_error_trap_push(gdk_display);
  const auto active = property_items(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
  bool full_screen = false;
  // An active window of 0 means no window is active.
  if (!active.empty() && active.front() != 0) {
    const Atom wanted = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (const unsigned long atom : property_items(display, active.front(), "_NET_WM_STATE")) {
      if (atom == wanted) full_screen = true;
    }
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return full_screen;
}

// GNOME's do-not-disturb switch, when its schema is installed.
bool desktop_do_not_disturb() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE);
  if (schema == nullptr) return false;
  const bool has_key = g_settings_schema_has_key(schema, "show-banners");
  g_settings_schema_unref(schema);
  if (!has_key) return false;
  GSettings* settings = g_settings_new("org.gnome.desktop.notifications");
  const bool banners = g_settings_get_boolean(settings, "show-banners");
  g_object_unref(settings);
  // Banners turned off count as do-not-disturb.
  return !banners;
}

}  // namespace

Result<UserNotificationState> DesktopQuietState::user_notification_state() {
  return main_.call<Result<UserNotificationState>>([]() -> Result<UserNotificationState> {
    // Full screen wins: a full-screen window under do-not-disturb still reports busy.
    if (active_window_is_full_screen()) return UserNotificationState::busy;
    if (desktop_do_not_disturb()) return UserNotificationState::quiet_time;
    return UserNotificationState::accepts_notifications;
  });
}

}  // namespace peloryn::shell::gtk
