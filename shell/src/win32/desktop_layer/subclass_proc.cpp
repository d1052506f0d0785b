// The widget's subclass procedure: never activated, never minimised, and
// every z-order change ends at the bottom.

#include "desktop_layer/layer.h"

namespace peloryn::desktop_layer {

namespace {

void keep_at_bottom(win32::Lparam lparam) {
  auto* const position = reinterpret_cast<win32::WindowPos*>(lparam);
  if (position && !(position->flags & win32::SWP_NOZORDER)) {
    position->hwndInsertAfter = win32::HWND_BOTTOM;
  }
}

}  // namespace

win32::Lresult widget_subclass_proc(win32::Api& api, win32::Hwnd hwnd, std::uint32_t message,
                                    win32::Wparam wparam, win32::Lparam lparam, std::uintptr_t,
                                    std::uintptr_t) {
  switch (message) {
    case win32::WM_MOUSEACTIVATE:
      return win32::MA_NOACTIVATE;
    case win32::WM_WINDOWPOSCHANGING:
      keep_at_bottom(lparam);
      break;
    case win32::WM_SYSCOMMAND:
      if ((wparam & win32::SC_COMMAND_MASK) == win32::SC_MINIMIZE) return 0;
      break;
    default:
      // A new taskbar means a new program manager to be owned by.
      if (message != 0 && message == TASKBAR_CREATED_MSG) {
        attach_to_progman(api, hwnd);
        send_to_bottom(api, hwnd);
      }
      break;
  }
  return api.def_subclass_proc(hwnd, message, wparam, lparam);
}

}  // namespace peloryn::desktop_layer
