#pragma once
// The desktop layer's Win32 side: the attach sequence and the two
// procedures through which Windows drives the layer afterwards.

#include <cstdint>

#include "desktop_layer/win32_api.h"

namespace peloryn::desktop_layer {

inline constexpr std::uintptr_t SUBCLASS_ID = 0xA0A7;
inline constexpr std::uint32_t BOTTOM_FLAGS =
    win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOACTIVATE | win32::SWP_NOOWNERZORDER;

// Written once by the attach, on the main thread, before the subclass and the
// hooks that read them exist.
extern win32::Hwnd WIDGET_HWND;
extern std::uint32_t TASKBAR_CREATED_MSG;

void attach(win32::Api& api, win32::Hwnd hwnd);
// Makes the desktop's program-manager window the owner, when there is one.
void attach_to_progman(win32::Api& api, win32::Hwnd hwnd);
void send_to_bottom(win32::Api& api, win32::Hwnd hwnd);

win32::Lresult widget_subclass_proc(win32::Api& api, win32::Hwnd hwnd, std::uint32_t message,
                                    win32::Wparam wparam, win32::Lparam lparam,
                                    std::uintptr_t subclass_id, std::uintptr_t reference_data);
void on_win_event(win32::Api& api, win32::Hwineventhook hook, std::uint32_t event, win32::Hwnd hwnd,
                  std::int32_t object_id, std::int32_t child_id, std::uint32_t event_thread,
                  std::uint32_t event_time);

}  // namespace peloryn::desktop_layer
