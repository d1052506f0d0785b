/*
 * Sets the process's DPI awareness once, trying newer forms first, and reads the dots per inch of
 * windows and monitors, falling back to the system value when either gives none; physical scales
 * logical sizes with it.
 */
#include "desktop/dpi.h"

#include <shellscalingapi.h>

#include <cmath>

namespace peloryn::shell::win32 {

DpiAwareness make_process_dpi_aware() {
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    return DpiAwareness::per_monitor_v2;
  }
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
    return DpiAwareness::per_monitor;
  }
  if (SUCCEEDED(SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)))
    return DpiAwareness::per_monitor;
  // Set already (by a manifest, or an earlier call): read what holds.
  switch (GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext())) {
    case DPI_AWARENESS_PER_MONITOR_AWARE:
      return DpiAwareness::per_monitor;
    case DPI_AWARENESS_SYSTEM_AWARE:
      return DpiAwareness::system;
    default:
      // Nothing per-monitor holds: asks for system awareness, and reports unaware only when that
      // also fails.
      return SetProcessDPIAware() ? DpiAwareness::system : DpiAwareness::unaware;
  }
}

UINT dpi_of_window(HWND hwnd) {
  // GetDpiForWindow gives 0 for a handle it cannot use, so that and null both fall to the system
  // DPI.
  const UINT dpi = hwnd != nullptr ? GetDpiForWindow(hwnd) : 0;
  return dpi != 0 ? dpi : GetDpiForSystem();
}

UINT dpi_of_monitor(HMONITOR monitor) {
  UINT x = 0;
  UINT y = 0;
  if (monitor != nullptr && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) &&
      x != 0) {
    return x;
  }
  return GetDpiForSystem();
}

int physical(double logical, UINT dpi) {
  // E.g. 100 logical pixels at 144 dpi is a scale of 1.5, so 150; 7 at 120 dpi is 8.75, rounded to
  // 9.
  return static_cast<int>(std::lround(logical * scale_of_dpi(dpi)));
}

}  // namespace peloryn::shell::win32
