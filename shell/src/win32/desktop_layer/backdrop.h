#pragma once
// The widget's see-through backdrop on Windows, chosen by the build number:
// the system backdrop attribute from build 22523, the acrylic accent policy
// from build 17763, nothing before.

#include <cstdint>

#include "desktop_layer/win32_api.h"

namespace peloryn::win32 {

inline constexpr std::uint32_t FIRST_SYSTEM_BACKDROP_BUILD = 22523;
inline constexpr std::uint32_t FIRST_ACCENT_BUILD = 17763;

// The build number RtlGetVersion reports; 0 when it fails.
std::uint32_t windows_build_number(Api& api);
// Sets (on) or clears the backdrop; answers whether it is on afterwards.
bool set_backdrop(Api& api, Hwnd hwnd, bool on);

}  // namespace peloryn::win32
