/*
 * Turns GDK monitors into Monitor records in physical pixels. describe_monitor does the
 * conversion, and the three lookups choose which monitors to describe, falling back to the primary
 * one when a window has no native window yet.
 */
#include "monitors.h"

#include <string>

namespace peloryn::shell::gtk {

namespace {

// Gives the monitor's position in the display's list, or 0 when it is not found, so the fallback
// name would then be monitor-0.
int index_of(GdkDisplay* display, GdkMonitor* monitor) {
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  }
  return 0;
}

}  // namespace

Monitor describe_monitor(GdkMonitor* monitor, int index) {
  Monitor result;
  const char* model = gdk_monitor_get_model(monitor);
  // An empty or missing model gives a name built from the index, such as monitor-2 for the third
  // monitor.
  result.name = model != nullptr && *model != '\0' ? model : "monitor-" + std::to_string(index);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // A work area at 0,0 of 1920 by 1040 logical pixels on a scale-2 monitor becomes 0,0 by 3840 by
  // 2080.
  result.work_area = {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
  result.scale_factor = scale;
  return result;
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i), i));
  }
  return monitors;
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor, index_of(display, monitor));
}

std::optional<Monitor> monitor_of(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_display_get_default();
  if (native == nullptr || display == nullptr) return primary_monitor();
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, native);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor, index_of(display, monitor));
}

}  // namespace peloryn::shell::gtk
