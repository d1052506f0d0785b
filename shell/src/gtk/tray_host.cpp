/*
 * Checks whether any process owns the StatusNotifierWatcher name, using one synchronous
 * NameHasOwner call to the bus daemon. Also prints the fallback notice, which names the process id
 * to end the program with.
 */
#include "tray_host.h"

#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace peloryn::shell::gtk {

namespace {

constexpr int ANSWER_DEADLINE_MS = 5000;

}  // namespace

bool tray_host_present() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // Waits at most ANSWER_DEADLINE_MS for the bus daemon's answer.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", STATUS_NOTIFIER_WATCHER), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      ANSWER_DEADLINE_MS, nullptr, &error);
  g_object_unref(bus);
  // A call that fails or passes the deadline counts as no tray host, the same as a missing bus.
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned == TRUE;
}

void warn_without_tray_host(std::string_view product, long pid) {
  const std::string name(product);
  std::fprintf(stderr,
               "%s: no tray host (%s) runs on the session bus, so the tray icon and its menu "
               "(with Quit) are not shown. On GNOME, turn on the AppIndicator extension. "
               "To end %s, run: kill %ld\n",
               name.c_str(), STATUS_NOTIFIER_WATCHER, name.c_str(), pid);
}

}  // namespace peloryn::shell::gtk
