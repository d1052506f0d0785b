/*
 * Turns a WindowDefinition into GTK calls on a window that has not yet been shown.
 * apply_definition sets the title and default size first, then the size hints: optional limits for
 * a resizable window, a pinned size otherwise. It then sets decorations, close button, taskbar,
 * stacking and focus. The desktop layer flag overrides the focus settings and adds keep-below and
 * skip-pager. Transparency, centering, maximizing and fullscreen come last.
 */
#include "window_hints.h"

namespace peloryn::shell::gtk {

namespace {

// A hint goes into the mask only when the definition has that limit. If there are no limits, GTK
// is not called at all. The casts drop fractions, so a logical width of 300.7 becomes a hint of
// 300.
void apply_size_limits(GtkWindow* window, const WindowDefinition& definition) {
  GdkGeometry geometry{};
  int mask = 0;
  if (definition.min_inner_size) {
    geometry.min_width = static_cast<int>(definition.min_inner_size->width);
    geometry.min_height = static_cast<int>(definition.min_inner_size->height);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (definition.max_inner_size) {
    geometry.max_width = static_cast<int>(definition.max_inner_size->width);
    geometry.max_height = static_cast<int>(definition.max_inner_size->height);
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
  }
}

// The RGBA visual is used only when the screen offers one. App-paintable stops GTK from painting
// its default background, so the program draws its own.
void make_transparent(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

}  // namespace

// Equal minimum and maximum hints pin the size. The explicit resize is needed because the default
// size only counts when the window is first mapped. For example, 800x600 gives min = max = 800x600
// and an immediate resize to it.
void set_fixed_size(GtkWindow* window, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = width;
  geometry.min_height = geometry.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window, width, height);
}

void apply_definition(GtkWindow* window, const WindowDefinition& definition) {
  const bool desktop_layer = definition.desktop_layer;
  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(definition.inner_size.width),
                              static_cast<int>(definition.inner_size.height));
  // Example: a non-resizable 640x480 definition gets hints of min = max = 640x480. A resizable one
  // gets only the limits it declares.
  if (definition.resizable) {
    apply_size_limits(window, definition);
  } else {
    set_fixed_size(window, static_cast<int>(definition.inner_size.width),
                   static_cast<int>(definition.inner_size.height));
  }
  gtk_window_set_decorated(window, definition.decorations);
  gtk_window_set_deletable(window, definition.closable);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
  // NORMAL with keep-below was measured to stay below under a window
  // manager; UTILITY would rise above the program's other windows.
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
  // A desktop-layer window never takes focus on map or on click, whatever focused and focusable
  // say.
  gtk_window_set_focus_on_map(window, definition.focused && !desktop_layer);
  gtk_window_set_accept_focus(window, definition.focusable && !desktop_layer);
  gtk_window_set_keep_above(window, definition.always_on_top);
  gtk_window_set_keep_below(window, definition.always_on_bottom || desktop_layer);
  if (desktop_layer) gtk_window_set_skip_pager_hint(window, TRUE);
  if (definition.transparent) make_transparent(window);
  if (definition.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (definition.maximized) gtk_window_maximize(window);
  if (definition.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace peloryn::shell::gtk
