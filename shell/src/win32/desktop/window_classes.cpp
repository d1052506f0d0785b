/*
 * Registers one of the backend's window classes for the running module at most once per name,
 * giving it the program icon and an arrow cursor.
 */
#include "desktop/window_classes.h"

namespace peloryn::shell::win32 {

namespace {

// The icon group that the program's resources carry as its own.
constexpr WORD PROGRAM_ICON = 32512;

}  // namespace

const wchar_t* register_class(const wchar_t* name, WNDPROC procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class already registered under this name keeps its first procedure; the one passed now is
  // ignored.
  if (GetClassInfoExW(instance, name, &existing)) return name;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = name;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(PROGRAM_ICON));
  RegisterClassExW(&window_class);
  return name;
}

}  // namespace peloryn::shell::win32
