#pragma once
// Monitors as Win32 sees them: work areas in physical pixels (the process
// is DPI aware), scale from the monitor's effective DPI.

#include <optional>
#include <vector>

#include <windows.h>

#include "peloryn/shell/types.h"

namespace peloryn::shell::win32 {

std::optional<Monitor> describe_monitor(HMONITOR monitor);
// In the system's order; the primary one is not necessarily first.
std::vector<Monitor> all_monitors();
std::optional<Monitor> primary_monitor();
// The monitor holding most of the window (the nearest one when none does).
std::optional<Monitor> monitor_of(HWND hwnd);

}  // namespace peloryn::shell::win32
