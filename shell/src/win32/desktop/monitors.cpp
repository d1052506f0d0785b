/*
 * Turns monitor handles into Monitor values: the device name, the work area as origin and size,
 * and the scale from the effective DPI; a handle the system does not describe gives nothing.
 */
#include "desktop/monitors.h"

#include "desktop/dpi.h"
#include "desktop/text.h"

namespace peloryn::shell::win32 {

std::optional<Monitor> describe_monitor(HMONITOR monitor) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const RECT& work = info.rcWork;
  Monitor result;
  result.name = narrow(info.szDevice);
  // Right and bottom are exclusive: a work area from x 1920 to 3840 is 1920 wide.
  result.work_area = {work.left, work.top, work.right - work.left, work.bottom - work.top};
  // 144 dpi gives a scale of 1.5.
  result.scale_factor = scale_of_dpi(dpi_of_monitor(monitor));
  return result;
}

std::vector<Monitor> all_monitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
        // LPARAM carries the vector's address into the callback; returning TRUE keeps the
        // enumeration going.
        reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<Monitor> monitors;
  for (const HMONITOR handle : handles) {
    if (auto monitor = describe_monitor(handle)) monitors.push_back(std::move(*monitor));
  }
  return monitors;
}

std::optional<Monitor> primary_monitor() {
  return describe_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<Monitor> monitor_of(HWND hwnd) {
  return describe_monitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

}  // namespace peloryn::shell::win32
