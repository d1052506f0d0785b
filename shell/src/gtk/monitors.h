#pragma once
// Monitors as GDK sees them, in physical pixels. Main thread only.

#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "peloryn/shell/types.h"

namespace peloryn::shell::gtk {

// GDK measures in logical pixels; times the monitor's scale is physical.
Monitor describe_monitor(GdkMonitor* monitor, int index);
std::vector<Monitor> all_monitors();
// The primary one; the first when the display names none (X servers
// without RandR primary output).
std::optional<Monitor> primary_monitor();
// The monitor that holds most of the window.
std::optional<Monitor> monitor_of(GtkWindow* window);

}  // namespace peloryn::shell::gtk
