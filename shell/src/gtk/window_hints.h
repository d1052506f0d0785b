#pragma once
// How a window definition becomes GTK window settings, and the desktop
// layer of this backend.

#include <gtk/gtk.h>

#include "peloryn/shell/window.h"

namespace peloryn::shell::gtk {

// Before the window is realised: decorations, sizes, stacking, focus and
// transparency as the definition says. The desktop layer here is
// keep-below, out of the taskbar and pager, no focus on map or click; the
// window shows itself again when something else hides or minimises it.
void apply_definition(GtkWindow* window, const WindowDefinition& definition);

// A window of fixed size takes exactly this size, smaller or larger than
// before. GTK's own non-resizable windows never shrink below the largest
// size they were once given, so such a window stays resizable for GTK and
// its size hints (minimum = maximum) keep the user from resizing it.
void set_fixed_size(GtkWindow* window, int width, int height);

}  // namespace peloryn::shell::gtk
