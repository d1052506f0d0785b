#include "desktop/window_style.h"

namespace peloryn::shell::win32 {

// Translates a window definition into Win32 style bits: decorations choose a captioned frame or a
// popup, and three flags each add one extended bit.
WindowStyles styles_of(const WindowDefinition& definition) {
  WindowStyles styles;
  styles.style = WS_CLIPCHILDREN;
  if (definition.decorations) {
    styles.style |= WS_CAPTION | WS_SYSMENU;
    if (definition.resizable) styles.style |= WS_THICKFRAME;
    if (definition.minimizable) styles.style |= WS_MINIMIZEBOX;
    if (definition.maximizable) styles.style |= WS_MAXIMIZEBOX;
  } else {
    styles.style |= WS_POPUP;
  }
  // These three apply whether or not the window is decorated.
  if (definition.skip_taskbar) styles.ex_style |= WS_EX_TOOLWINDOW;
  if (!definition.focusable) styles.ex_style |= WS_EX_NOACTIVATE;
  if (definition.always_on_top) styles.ex_style |= WS_EX_TOPMOST;
  return styles;
}

}  // namespace peloryn::shell::win32
