#pragma once
// Per-monitor DPI for the process, and the scale of windows and monitors.

#include <windows.h>

namespace peloryn::shell::win32 {

enum class DpiAwareness { per_monitor_v2, per_monitor, system, unaware };

// Per-monitor v2 where the system has it, else the best older form (wine 8
// refuses v2 with ERROR_INVALID_PARAMETER and takes v1). Before any window
// exists; answers what the process got.
DpiAwareness make_process_dpi_aware();

// Dots per inch and scale (96 dpi = 1.0).
UINT dpi_of_window(HWND hwnd);
UINT dpi_of_monitor(HMONITOR monitor);
inline double scale_of_dpi(UINT dpi) { return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI; }

// Logical to physical pixels at a dpi, rounded to the nearest.
int physical(double logical, UINT dpi);

}  // namespace peloryn::shell::win32
