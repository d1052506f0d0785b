#pragma once
// The window classes of this backend, registered once per process on first
// use.

#include <windows.h>

namespace peloryn::shell::win32 {

inline constexpr const wchar_t* DISPATCH_CLASS = L"PelorynDispatch";
inline constexpr const wchar_t* WINDOW_CLASS = L"PelorynWindow";
inline constexpr const wchar_t* TRAY_CLASS = L"PelorynTray";

// Registers the class with this procedure unless it exists; answers the
// name for CreateWindowExW. The program's windows get the default window
// icon of the executable's resources, an arrow cursor and no background
// brush (the web content paints everything).
const wchar_t* register_class(const wchar_t* name, WNDPROC procedure);

}  // namespace peloryn::shell::win32
