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

}  // namespace peloryn::shell::gtk
