#pragma once
// The desktop layer and the backdrop as the backend's windows ask for them,
// through the real seam. (The seam's header declares names that windows.h
// makes macros, so it stays out of the headers that include windows.h;
// these take a window's handle as it is.)

#include <memory>

namespace peloryn::win32 {
class Api;
}

namespace peloryn::shell::win32 {

// The seam with the real functions; main thread.
std::shared_ptr<::peloryn::win32::Api> make_desktop_api();
// Puts the window on the desktop beneath every other window and keeps it
// there, for the process's life.
void attach_desktop_layer(::peloryn::win32::Api& api, void* hwnd);
// Sets or clears the window's backdrop as the Windows build allows;
// answers whether it is on afterwards.
bool set_window_backdrop(::peloryn::win32::Api& api, void* hwnd, bool on);

}  // namespace peloryn::shell::win32
