// The desktop layer and the backdrop through the real Win32 seam: attached
// without harm where there is no program manager, owned by one where there
// is (a window of the test's own with that class), kept from activation and
// minimising by its subclass, and owned anew on "TaskbarCreated".

// The seam's headers first: windows.h makes macros of their names.
#include "desktop_layer/backdrop.h"
#include "desktop_layer/win32_api.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"

namespace peloryn::shell::win32::test {
namespace {

// A stand-in for the shell's desktop window, of its class name.
class FakeProgman {
 public:
  FakeProgman() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"Progman";
    RegisterClassExW(&window_class);
    hwnd_ = CreateWindowExW(0, L"Progman", L"Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~FakeProgman() { DestroyWindow(hwnd_); }
  FakeProgman(const FakeProgman&) = delete;
  FakeProgman& operator=(const FakeProgman&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

struct Widget {
  std::shared_ptr<Window> window;
  HWND hwnd = nullptr;
};

// A widget window that asks for the desktop layer, shown.
Widget attached_widget(const std::string& label) {
  WindowDefinition definition = widget_definition(label);
  definition.desktop_layer = true;
  auto created = app().create_window(definition);
  EXPECT_TRUE(created.ok());
  Widget widget{created.value(), nullptr};
  widget.hwnd = static_cast<HWND>(widget.window->native_handle().value().value);
  EXPECT_TRUE(widget.window->show());
  return widget;
}

HWND owner_of(HWND hwnd) {
  return reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT));
}

TEST(DesktopLayer, AttachesWithoutHarmWhereThereIsNoProgramManager) {
  ASSERT_EQ(FindWindowW(L"Progman", nullptr), nullptr) << "wine has no desktop shell window";
  const Widget widget = attached_widget("widget-layer");
  const LONG_PTR ex = GetWindowLongPtrW(widget.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_EQ(owner_of(widget.hwnd), nullptr);
  EXPECT_TRUE(IsWindowVisible(widget.hwnd));

  // The subclass answers before the window's own procedure.
  EXPECT_EQ(SendMessageW(widget.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(widget.hwnd),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  SendMessageW(widget.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(IsIconic(widget.hwnd));
  // A z-order change ends at the bottom: nothing goes below the widget.
  SetWindowPos(widget.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(widget.hwnd, GW_HWNDLAST), widget.hwnd);

  // The window still works as before: moves are reported, focus refused.
  std::vector<PhysicalPosition> moves;
  ASSERT_TRUE(widget.window->on_window_event([&moves](const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::moved) moves.push_back(event.position);
  }));
  ASSERT_TRUE(widget.window->set_outer_position({64, 32}));
  EXPECT_EQ(moves, (std::vector<PhysicalPosition>{{64, 32}}));
  ASSERT_TRUE(widget.window->set_focus());
  pump();
  EXPECT_NE(GetForegroundWindow(), widget.hwnd);
  (void)widget.window->close();
}

TEST(DesktopLayer, OnlyAWindowThatAsksIsAttached) {
  const FakeProgman progman;
  auto created = app().create_window(widget_definition("widget-plain"));
  ASSERT_TRUE(created.ok());
  const HWND hwnd = static_cast<HWND>(created.value()->native_handle().value().value);
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_EQ(owner_of(hwnd), nullptr);
  EXPECT_NE(SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  (void)created.value()->close();
}

TEST(DesktopLayer, ProgramManagerOwnsTheWidgetAndANewTaskbarOwnsItAnew) {
  const FakeProgman first;
  ASSERT_NE(first.hwnd(), nullptr);
  const Widget widget = attached_widget("widget-owned");
  EXPECT_EQ(owner_of(widget.hwnd), first.hwnd());

  // A new shell: its program manager is the one found now.
  const FakeProgman second;
  SetWindowPos(second.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(FindWindowW(L"Progman", nullptr), second.hwnd());
  SendMessageW(widget.hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(owner_of(widget.hwnd), second.hwnd());
  (void)widget.window->close();
}

// What the seam's WinEvent procedure was called with.
struct HookCall {
  ::peloryn::win32::Api* api;
  std::uint32_t event;
  HWND hwnd;
};
std::vector<HookCall>& hook_calls() {
  static std::vector<HookCall> calls;
  return calls;
}

// Wine delivers few WinEvents (a window's creation, never the foreground or
// a minimise start), so the seam's trampoline is shown with the one it has.
TEST(DesktopLayer, SeamsWinEventProcedureHearsTheSystem) {
  ::peloryn::win32::Api* const api = &app().desktop_api();
  hook_calls().clear();
  const auto hook = api->set_win_event_hook(
      EVENT_MIN, EVENT_MAX, nullptr,
      [](::peloryn::win32::Api& seam, ::peloryn::win32::Hwineventhook, std::uint32_t event,
         ::peloryn::win32::Hwnd hwnd, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {
        hook_calls().push_back({&seam, event, static_cast<HWND>(hwnd)});
      },
      0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  auto created = app().create_window(widget_definition("widget-hooked"));
  const HWND hwnd = static_cast<HWND>(created.value()->native_handle().value().value);
  const auto heard = [&] {
    return std::any_of(hook_calls().begin(), hook_calls().end(), [&](const HookCall& call) {
      return call.event == EVENT_OBJECT_CREATE && call.hwnd == hwnd && call.api == api;
    });
  };
  EXPECT_TRUE(pump_until(heard, std::chrono::seconds(10)));
  (void)created.value()->close();
}

TEST(Backdrop, FollowsTheReportedBuildAndLeavesTheWindowWorking) {
  ::peloryn::win32::Api* const api = &app().desktop_api();
  // The prefix says Windows 10 (build 18362): the accent policy's build range.
  using Function = LONG(WINAPI*)(::peloryn::win32::OsVersionInfoEx*);
  ::peloryn::win32::OsVersionInfoEx version{};
  version.dwOSVersionInfoSize = sizeof version;
  const auto rtl_get_version = reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_EQ(rtl_get_version(&version), 0);
  EXPECT_EQ(::peloryn::win32::windows_build_number(*api), version.dwBuildNumber);
  ASSERT_GE(version.dwBuildNumber, ::peloryn::win32::FIRST_ACCENT_BUILD)
      << "set the prefix to win10";

  auto created = app().create_window(widget_definition("widget-backdrop"));
  ASSERT_TRUE(created.ok());
  const HWND hwnd = static_cast<HWND>(created.value()->native_handle().value().value);
  // Asked through the window, as the program asks.
  EXPECT_EQ(created.value()->set_backdrop(true).value(), true);
  EXPECT_EQ(created.value()->set_backdrop(false).value(), false);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(created.value()->set_outer_position({10, 10}));
  (void)created.value()->close();
}

}  // namespace
}  // namespace peloryn::shell::win32::test
