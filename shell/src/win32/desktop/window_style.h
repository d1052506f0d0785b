#pragma once
// How a window definition becomes Win32 window styles.

#include <windows.h>

#include "peloryn/shell/window.h"

namespace peloryn::shell::win32 {

struct WindowStyles {
  DWORD style = 0;
  DWORD ex_style = 0;
};

// Decorated: a caption, a system menu and a frame, with the sizing frame
// and the minimise and maximise boxes as the definition allows. Undecorated:
// a popup without any frame (so no shadow either). Out of the taskbar: a
// tool window. Never visible at creation; showing is a step of its own.
WindowStyles styles_of(const WindowDefinition& definition);

}  // namespace peloryn::shell::win32
