// The attach sequence: out of the taskbar and out of activation, owned by
// the program manager, rounded, at the bottom, and kept there by a subclass
// and two WinEvent hooks. Nothing is ever undone; the process end is.

#include "desktop_layer/layer.h"

namespace peloryn::desktop_layer {

win32::Hwnd WIDGET_HWND = nullptr;
std::uint32_t TASKBAR_CREATED_MSG = 0;

void attach_to_progman(win32::Api& api, win32::Hwnd hwnd) {
  const win32::Hwnd progman = api.find_window(u"Progman");
  if (!progman) return;
  (void)api.set_window_long_ptr(hwnd, win32::GWLP_HWNDPARENT,
                                reinterpret_cast<std::intptr_t>(progman));
}

void send_to_bottom(win32::Api& api, win32::Hwnd hwnd) {
  (void)api.set_window_pos(hwnd, win32::HWND_BOTTOM, 0, 0, 0, 0, BOTTOM_FLAGS);
}

void attach(win32::Api& api, win32::Hwnd hwnd) {
  WIDGET_HWND = hwnd;

  const std::intptr_t style = api.get_window_long_ptr(hwnd, win32::GWL_EXSTYLE);
  (void)api.set_window_long_ptr(
      hwnd, win32::GWL_EXSTYLE,
      (style & ~win32::WS_EX_APPWINDOW) | win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);

  attach_to_progman(api, hwnd);

  const std::uint32_t round = win32::DWMWCP_ROUND;
  (void)api.dwm_set_window_attribute(hwnd, win32::DWMWA_WINDOW_CORNER_PREFERENCE, &round,
                                     sizeof round);

  TASKBAR_CREATED_MSG = api.register_window_message(u"TaskbarCreated");
  (void)api.set_window_subclass(hwnd, widget_subclass_proc, SUBCLASS_ID, 0);
  for (const std::uint32_t event :
       {win32::EVENT_SYSTEM_FOREGROUND, win32::EVENT_SYSTEM_MINIMIZESTART}) {
    (void)api.set_win_event_hook(event, event, nullptr, on_win_event, 0, 0,
                                 win32::WINEVENT_OUTOFCONTEXT);
  }
  send_to_bottom(api, hwnd);
}

}  // namespace peloryn::desktop_layer
