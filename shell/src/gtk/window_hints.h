#pragma once
// How a window definition becomes GTK window settings, and the desktop
// layer of this backend.

#include <gtk/gtk.h>

#include "peloryn/shell/window.h"

namespace peloryn::shell::gtk {

// An undecorated window kept out of the taskbar that may not be minimised
// is a desktop widget: it gets the desktop layer (keep-below, out of the
// taskbar and pager, no focus on map or click, shown again when something
// else hides or minimises it). The Win32 form of that layer works on window
// handles of its own kind and leaves GTK windows alone.
bool wants_desktop_layer(const WindowDefinition& definition);

// Before the window is realised: decorations, sizes, stacking, focus and
// transparency as the definition says.
void apply_definition(GtkWindow* window, const WindowDefinition& definition, bool desktop_layer);

// A window of fixed size takes exactly this size, smaller or larger than
// before. GTK's own non-resizable windows never shrink below the largest
// size they were once given, so such a window stays resizable for GTK and
// its size hints (minimum = maximum) keep the user from resizing it.
void set_fixed_size(GtkWindow* window, int width, int height);

}  // namespace peloryn::shell::gtk
