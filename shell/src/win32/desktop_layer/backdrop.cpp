#include "desktop_layer/backdrop.h"

namespace peloryn::win32 {

namespace {

constexpr std::uint32_t ACCENT_CLEAR_FLAGS = 2;
constexpr std::uint32_t ACRYLIC_TINT = 0x01000000;  // almost fully transparent black

void set_system_backdrop(Api& api, Hwnd hwnd, std::uint32_t type) {
  (void)api.dwm_set_window_attribute(hwnd, DWMWA_SYSTEMBACKDROP_TYPE, &type, sizeof type);
}

// The function is not exported by name in any import library, so it is
// looked up at each use; without it nothing is called.
void set_accent_policy(Api& api, Hwnd hwnd, AccentPolicy policy) {
  const Hmodule user32 = api.load_library("user32.dll");
  if (!user32) return;
  void* const function = api.get_proc_address(user32, "SetWindowCompositionAttribute");
  if (!function) return;
  WindowCompositionAttribData data{WCA_ACCENT_POLICY, &policy, sizeof policy};
  (void)api.call_set_window_composition_attribute(function, hwnd, data);
}

}  // namespace

std::uint32_t windows_build_number(Api& api) {
  OsVersionInfoEx info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (api.rtl_get_version(info) != 0) return 0;
  return info.dwBuildNumber;
}

bool set_backdrop(Api& api, Hwnd hwnd, bool on) {
  const std::uint32_t build = windows_build_number(api);
  if (build >= FIRST_SYSTEM_BACKDROP_BUILD) {
    set_system_backdrop(api, hwnd, on ? DWMSBT_TRANSIENTWINDOW : DWMSBT_NONE);
    return on;
  }
  if (build >= FIRST_ACCENT_BUILD) {
    set_accent_policy(api, hwnd,
                      on ? AccentPolicy{ACCENT_ENABLE_ACRYLICBLURBEHIND, 0, ACRYLIC_TINT, 0}
                         : AccentPolicy{ACCENT_DISABLED, ACCENT_CLEAR_FLAGS, 0, 0});
    return on;
  }
  return false;
}

}  // namespace peloryn::win32
