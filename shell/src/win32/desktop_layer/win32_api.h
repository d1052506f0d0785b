#pragma once
// The few Win32 calls that the desktop layer and the widget backdrop make,
// behind an interface of our own, so that their decisions are written once
// and checked anywhere. The types and constants are the Win32 ones, defined
// here with their Windows values and layouts, so that this header and the
// decisions behind it build on every system. The Win32 backend implements
// the interface with the real functions (`DesktopApi`) and applies the
// layer and the backdrop through it when a window asks for them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace peloryn::win32 {

using Hwnd = void*;
using Hmodule = void*;
using Hwineventhook = void*;
using Wparam = std::uintptr_t;
using Lparam = std::intptr_t;
using Lresult = std::intptr_t;
using Hresult = std::int32_t;
using Ntstatus = std::int32_t;

// Window messages, their answers and system commands.
inline constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr Lresult MA_NOACTIVATE = 3;
inline constexpr Wparam SC_MINIMIZE = 0xF020;
inline constexpr Wparam SC_CLOSE = 0xF060;
inline constexpr Wparam SC_COMMAND_MASK = 0xFFF0;  // the low four bits are the system's own

// SetWindowPos.
inline const Hwnd HWND_BOTTOM = reinterpret_cast<Hwnd>(std::intptr_t{1});
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_NOOWNERZORDER = 0x0200;

// Get/SetWindowLongPtrW.
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr std::intptr_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::intptr_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr std::intptr_t WS_EX_NOACTIVATE = 0x08000000;

// ShowWindow.
inline constexpr int SW_SHOWNOACTIVATE = 4;

// SetWinEventHook.
inline constexpr std::uint32_t EVENT_SYSTEM_FOREGROUND = 0x0003;
inline constexpr std::uint32_t EVENT_SYSTEM_MINIMIZESTART = 0x0016;
inline constexpr std::uint32_t WINEVENT_OUTOFCONTEXT = 0x0000;

// DwmSetWindowAttribute.
inline constexpr std::uint32_t DWMWA_WINDOW_CORNER_PREFERENCE = 33;
inline constexpr std::uint32_t DWMWCP_ROUND = 2;
inline constexpr std::uint32_t DWMWA_SYSTEMBACKDROP_TYPE = 38;
inline constexpr std::uint32_t DWMSBT_NONE = 1;
inline constexpr std::uint32_t DWMSBT_TRANSIENTWINDOW = 3;

// SetWindowCompositionAttribute.
inline constexpr std::uint32_t WCA_ACCENT_POLICY = 19;
inline constexpr std::uint32_t ACCENT_DISABLED = 0;
inline constexpr std::uint32_t ACCENT_ENABLE_ACRYLICBLURBEHIND = 4;

// WINDOWPOS, which WM_WINDOWPOSCHANGING's lParam points to.
struct WindowPos {
  Hwnd hwnd;
  Hwnd hwndInsertAfter;
  std::int32_t x;
  std::int32_t y;
  std::int32_t cx;
  std::int32_t cy;
  std::uint32_t flags;
};

// RTL_OSVERSIONINFOEXW.
struct OsVersionInfoEx {
  std::uint32_t dwOSVersionInfoSize;
  std::uint32_t dwMajorVersion;
  std::uint32_t dwMinorVersion;
  std::uint32_t dwBuildNumber;
  std::uint32_t dwPlatformId;
  char16_t szCSDVersion[128];
  std::uint16_t wServicePackMajor;
  std::uint16_t wServicePackMinor;
  std::uint16_t wSuiteMask;
  std::uint8_t wProductType;
  std::uint8_t wReserved;
};
static_assert(sizeof(OsVersionInfoEx) == 284);

struct AccentPolicy {
  std::uint32_t accent_state;
  std::uint32_t accent_flags;
  std::uint32_t gradient_color;  // 0xAABBGGRR
  std::uint32_t animation_id;
};
static_assert(sizeof(AccentPolicy) == 16);

struct WindowCompositionAttribData {
  std::uint32_t attribute;
  void* data;
  std::size_t size;
};

class Api;

// The subclass and WinEvent procedures with the Win32 parameters, after the
// interface through which they reach the system; a Windows implementation
// installs a trampoline that calls them with itself.
using SubclassProc = Lresult (*)(Api& api, Hwnd hwnd, std::uint32_t message, Wparam wparam,
                                 Lparam lparam, std::uintptr_t subclass_id,
                                 std::uintptr_t reference_data);
using WinEventProc = void (*)(Api& api, Hwineventhook hook, std::uint32_t event, Hwnd hwnd,
                              std::int32_t object_id, std::int32_t child_id,
                              std::uint32_t event_thread, std::uint32_t event_time);

class Api {
 public:
  virtual ~Api() = default;

  // FindWindowW(class_name, no window name).
  virtual Hwnd find_window(std::u16string_view class_name) = 0;
  virtual std::intptr_t get_window_long_ptr(Hwnd hwnd, int index) = 0;
  virtual std::intptr_t set_window_long_ptr(Hwnd hwnd, int index, std::intptr_t value) = 0;
  virtual bool set_window_pos(Hwnd hwnd, Hwnd insert_after, int x, int y, int cx, int cy,
                              std::uint32_t flags) = 0;
  virtual bool show_window(Hwnd hwnd, int command) = 0;
  virtual bool is_iconic(Hwnd hwnd) = 0;
  virtual bool is_window_visible(Hwnd hwnd) = 0;
  // The count of units written (without the terminator), 0 on failure.
  virtual int get_class_name(Hwnd hwnd, char16_t* buffer, int max_count) = 0;
  virtual std::uint32_t register_window_message(std::u16string_view name) = 0;
  virtual Hwineventhook set_win_event_hook(std::uint32_t event_min, std::uint32_t event_max,
                                           Hmodule module, WinEventProc procedure,
                                           std::uint32_t process_id, std::uint32_t thread_id,
                                           std::uint32_t flags) = 0;
  virtual bool set_window_subclass(Hwnd hwnd, SubclassProc procedure, std::uintptr_t subclass_id,
                                   std::uintptr_t reference_data) = 0;
  virtual Lresult def_subclass_proc(Hwnd hwnd, std::uint32_t message, Wparam wparam,
                                    Lparam lparam) = 0;
  virtual Hresult dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute, const void* value,
                                           std::uint32_t size) = 0;
  virtual Ntstatus rtl_get_version(OsVersionInfoEx& info) = 0;
  // LoadLibraryA / GetProcAddress; null when not found.
  virtual Hmodule load_library(std::string_view name) = 0;
  virtual void* get_proc_address(Hmodule module, std::string_view name) = 0;
  // Calls what GetProcAddress found for "SetWindowCompositionAttribute".
  virtual bool call_set_window_composition_attribute(void* function, Hwnd hwnd,
                                                     WindowCompositionAttribData& data) = 0;
};

}  // namespace peloryn::win32
