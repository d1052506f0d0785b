// Only the seam's headers: no windows.h here.
#include "desktop/desktop_requests.h"

#include "desktop/desktop_api.h"
#include "desktop_layer/backdrop.h"
#include "desktop_layer/layer.h"

namespace peloryn::shell::win32 {

// Each call makes a new DesktopApi, owned by whoever keeps the shared pointer.
std::shared_ptr<::peloryn::win32::Api> make_desktop_api() { return std::make_shared<DesktopApi>(); }

void attach_desktop_layer(::peloryn::win32::Api& api, void* hwnd) {
  ::peloryn::desktop_layer::attach(api, hwnd);
}

// Returns what set_backdrop answers, untouched, so false means the backdrop is off after the call.
bool set_window_backdrop(::peloryn::win32::Api& api, void* hwnd, bool on) {
  return ::peloryn::win32::set_backdrop(api, hwnd, on);
}

}  // namespace peloryn::shell::win32
