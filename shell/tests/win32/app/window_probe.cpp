// What the program shows on the desktop, for the end-to-end run under wine:
// one line per window of the program's class ("window <visible> <x> <y>
// <width> <height> <title>"), the screen ("screen <width> <height>") and
// the number of icons in wine's own notification area ("tray <count>").

#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop/window_classes.h"

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size) - 1);
  return out;
}

BOOL CALLBACK print_window(HWND hwnd, LPARAM) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wstring(name) != peloryn::shell::win32::WINDOW_CLASS) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  std::printf("window %d %ld %ld %ld %ld %s\n", IsWindowVisible(hwnd) ? 1 : 0, rect.left, rect.top,
              rect.right - rect.left, rect.bottom - rect.top, utf8(title).c_str());
  return TRUE;
}

BOOL CALLBACK count_child(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

int main() {
  EnumWindows(print_window, 0);
  std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  int icons = 0;
  if (const HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr)) {
    EnumChildWindows(tray, count_child, reinterpret_cast<LPARAM>(&icons));
  }
  std::printf("tray %d\n", icons);
  return 0;
}
