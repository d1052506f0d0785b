// The WinEvent procedure: the widget comes back when the desktop takes the
// foreground or when something starts to minimise it.

#include <algorithm>
#include <string>

#include "desktop_layer/layer.h"

namespace peloryn::desktop_layer {

namespace {

// Longer class names come back truncated to this buffer; the two desktop names compared below fit
// well within it.
constexpr int CLASS_NAME_UNITS = 32;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 with every unpaired surrogate replaced by U+FFFD.
std::u16string decode_lossy(const char16_t* units, std::size_t count) {
  std::u16string text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t unit = units[i];
    // A high surrogate keeps its pair only when a low one follows inside the count; for instance
    // D83D DE00 passes through, while D83D followed by 0041 becomes FFFD then 0041.
    if (is_high_surrogate(unit) && i + 1 < count && is_low_surrogate(units[i + 1])) {
      text.push_back(unit);
      text.push_back(units[++i]);
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      text.push_back(u'\uFFFD');
    } else {
      text.push_back(unit);
    }
  }
  return text;
}

std::u16string class_name(win32::Api& api, win32::Hwnd hwnd) {
  char16_t buffer[CLASS_NAME_UNITS] = {};
  // The clamp stops a count outside 0..32 from reading past the buffer, and a failed call's 0
  // gives an empty name.
  const int count =
      std::clamp(api.get_class_name(hwnd, buffer, CLASS_NAME_UNITS), 0, CLASS_NAME_UNITS);
  return decode_lossy(buffer, static_cast<std::size_t>(count));
}

bool is_desktop_class(const std::u16string& name) {
  return name == u"WorkerW" || name == u"Progman";
}

void show_again(win32::Api& api, win32::Hwnd widget) {
  // A minimised or hidden widget is shown without activation; in either case it is sent back to
  // the bottom.
  if (api.is_iconic(widget) || !api.is_window_visible(widget)) {
    (void)api.show_window(widget, win32::SW_SHOWNOACTIVATE);
  }
  send_to_bottom(api, widget);
}

}  // namespace

void on_win_event(win32::Api& api, win32::Hwineventhook, std::uint32_t event, win32::Hwnd hwnd,
                  std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {
  const win32::Hwnd widget = WIDGET_HWND;
  // While the widget handle is null, as before attach sets it, every event is a no-op.
  if (!widget) return;
  if (event == win32::EVENT_SYSTEM_MINIMIZESTART) {
    if (hwnd == widget) show_again(api, widget);
  } else if (event == win32::EVENT_SYSTEM_FOREGROUND) {
    if (is_desktop_class(class_name(api, hwnd))) show_again(api, widget);
  }
}

}  // namespace peloryn::desktop_layer
