// Windows made from the program's definitions: styles read back from the
// system, placement, moves by the program and by another process, showing,
// closing, and the monitors.

#include <gtest/gtest.h>

#include <cstdio>

#include "desktop/dpi.h"
#include "harness.h"

namespace peloryn::shell::win32::test {
namespace {

// Held through shared_ptr so that the callback registered in make can keep only a weak reference
// to it. Events grow in the order the window reports them, and hwnd stays null if creation failed.
struct Made {
  std::shared_ptr<Window> window;
  HWND hwnd = nullptr;
  std::vector<WindowEvent> events;
};

// The window and a record of its events.
std::shared_ptr<Made> make(const WindowDefinition& definition) {
  auto made = std::make_shared<Made>();
  auto created = app().create_window(definition);
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
  // On failure the returned Made has no window and a null hwnd. The tests that assert a non-null
  // hwnd stop on that instead of calling through an empty pointer.
  if (!created) return made;
  made->window = created.value();
  auto handle = made->window->native_handle();
  EXPECT_TRUE(handle.ok());
  EXPECT_EQ(handle.value().kind, NativeHandle::Kind::win32);
  made->hwnd = static_cast<HWND>(handle.value().value);
  // The callback captures a weak_ptr, not made itself. The window lives inside Made, so a strong
  // capture would make the window's own callback keep its record alive in a cycle. Once the test
  // drops Made, later events are simply discarded.
  std::weak_ptr<Made> weak = made;
  EXPECT_TRUE(made->window->on_window_event([weak](const WindowEvent& event) {
    if (const auto alive = weak.lock()) alive->events.push_back(event);
  }));
  return made;
}

// Closes only a window whose native handle still exists, so it can follow an earlier close or a
// failed creation. The returned status is ignored.
void close(Made& made) {
  if (made.window && IsWindow(made.hwnd)) (void)made.window->close();
}

// Positions of the moved events, in arrival order. Tests compare this list to tell one program
// move apart from a repeated move or a move from outside.
std::vector<PhysicalPosition> moves(const Made& made) {
  std::vector<PhysicalPosition> out;
  for (const auto& event : made.events) {
    if (event.kind == WindowEvent::Kind::moved) out.push_back(event.position);
  }
  return out;
}

// Every event kind in arrival order, so tests can check both which events came and their sequence.
std::vector<WindowEvent::Kind> kinds(const Made& made) {
  std::vector<WindowEvent::Kind> out;
  for (const auto& event : made.events) out.push_back(event.kind);
  return out;
}

LONG_PTR style(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }
LONG_PTR ex_style(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); }

// GetClientRect gives a rect whose left and top are zero, so right and bottom are the width and
// height.
SIZE client_size(HWND hwnd) {
  RECT rect{};
  GetClientRect(hwnd, &rect);
  return {rect.right, rect.bottom};
}

// The widget's definition must yield a popup with no frame part and without WS_VISIBLE. It must be
// a tool window that is neither an app window nor topmost.
TEST(Windows, WidgetIsAHiddenFramelessToolWindow) {
  const auto made = make(widget_definition("widget-style"));
  ASSERT_NE(made->hwnd, nullptr);
  const LONG_PTR s = style(made->hwnd);
  EXPECT_TRUE(s & WS_POPUP);
  for (const LONG_PTR absent :
       {LONG_PTR{WS_CAPTION}, LONG_PTR{WS_THICKFRAME}, LONG_PTR{WS_SYSMENU},
        LONG_PTR{WS_MAXIMIZEBOX}, LONG_PTR{WS_MINIMIZEBOX}, LONG_PTR{WS_VISIBLE}}) {
    // The hex mask in the failure message tells which style bit was set when it should not be.
    EXPECT_EQ(s & absent, 0) << std::hex << absent;
  }
  const LONG_PTR ex = ex_style(made->hwnd);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);  // no taskbar button
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_FALSE(ex & WS_EX_TOPMOST);
  EXPECT_FALSE(IsWindowVisible(made->hwnd));
  EXPECT_NE(GetForegroundWindow(), made->hwnd);
  // Sizes are compared in physical pixels at the window's own DPI, so the expectation holds at any
  // monitor scale.
  const UINT dpi = dpi_of_window(made->hwnd);
  const SIZE size = client_size(made->hwnd);
  EXPECT_EQ(size.cx, physical(272, dpi));
  EXPECT_EQ(size.cy, physical(96, dpi));
  // The window of a frameless popup is its client area.
  RECT outer{};
  GetWindowRect(made->hwnd, &outer);
  EXPECT_EQ(outer.right - outer.left, size.cx);
  close(*made);
}

TEST(Windows, SettingsWindowIsDecoratedCentredAndKeepsItsMinimumSize) {
  const auto made = make(settings_definition("setup-style"));
  ASSERT_NE(made->hwnd, nullptr);
  const LONG_PTR s = style(made->hwnd);
  for (const LONG_PTR present :
       {LONG_PTR{WS_CAPTION}, LONG_PTR{WS_SYSMENU}, LONG_PTR{WS_THICKFRAME},
        LONG_PTR{WS_MINIMIZEBOX}, LONG_PTR{WS_MAXIMIZEBOX}, LONG_PTR{WS_VISIBLE}}) {
    // Each mask must be set in full, not merely overlap. This matters for WS_CAPTION, which
    // combines two style bits.
    EXPECT_EQ(s & present, present) << std::hex << present;
  }
  EXPECT_EQ(s & WS_POPUP, 0);
  EXPECT_FALSE(ex_style(made->hwnd) & WS_EX_TOOLWINDOW);
  const UINT dpi = dpi_of_window(made->hwnd);
  const SIZE size = client_size(made->hwnd);
  EXPECT_EQ(size.cx, physical(460, dpi));
  EXPECT_EQ(size.cy, physical(720, dpi));

  // Centred on the primary monitor's work area (to a pixel of rounding).
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer{};
  GetWindowRect(made->hwnd, &outer);
  // Each centre is the integer half of an edge sum, so an odd width or height can shift it by one
  // pixel. That is why the tolerance is 1.
  EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);

  // The system asks the window for its limits, and a smaller size is
  // refused.
  MINMAXINFO limits{};
  // Sending WM_GETMINMAXINFO directly runs the window's own handler on a zeroed struct. What comes
  // back is therefore only what the window writes.
  SendMessageW(made->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  // ptMinTrackSize is an outer size. The expected minimum is the 400 by 520 client area at this
  // DPI, grown by the frame of the window's actual styles.
  RECT least{0, 0, physical(400, dpi), physical(520, dpi)};
  AdjustWindowRectExForDpi(&least, static_cast<DWORD>(s), FALSE,
                           static_cast<DWORD>(ex_style(made->hwnd)), dpi);
  EXPECT_EQ(limits.ptMinTrackSize.x, least.right - least.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.bottom - least.top);
  close(*made);
}

// A second window with the same label must be refused, and the error text must name the label.
TEST(Windows, LabelsAreUnique) {
  const auto first = make(widget_definition("twice"));
  const auto second = app().create_window(widget_definition("twice"));
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("twice"), std::string::npos);
  close(*first);
}

TEST(Windows, OwnMoveIsReportedOnceWithTheTargetAndAnotherProcessMoveToo) {
  const auto made = make(widget_definition("widget-moves"));
  ASSERT_NE(made->hwnd, nullptr);
  // There is no pump between this call and the check below: the moved event must already be
  // recorded when set_outer_position returns.
  ASSERT_TRUE(made->window->set_outer_position({140, 120}));
  // The program's own move: one event at exactly the position it asked for,
  // which is how the program tells it from the user's.
  ASSERT_EQ(moves(*made), (std::vector<PhysicalPosition>{{140, 120}}));
  EXPECT_EQ(made->window->outer_position().value(), (PhysicalPosition{140, 120}));
  // The same place again is no move.
  ASSERT_TRUE(made->window->set_outer_position({140, 120}));
  EXPECT_EQ(moves(*made).size(), 1u);

  // The helper process receives the handle as bare hex text. 32 bytes hold any 64-bit value in hex
  // plus the terminator.
  char handle[32];
  std::snprintf(handle, sizeof handle, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(made->hwnd)));
  // The helper's move arrives at this thread as messages, so the test pumps until a second moved
  // event appears rather than checking at once.
  ASSERT_EQ(run_helper({"move", handle, "300", "210"}), 0);
  ASSERT_TRUE(pump_until([&] { return moves(*made).size() == 2; }));
  EXPECT_EQ(moves(*made).back(), (PhysicalPosition{300, 210}));
  EXPECT_EQ(made->window->outer_position().value(), (PhysicalPosition{300, 210}));
  close(*made);
}

TEST(Windows, ResizeReportsAndKeepsThePosition) {
  const auto made = make(widget_definition("widget-size"));
  ASSERT_TRUE(made->window->set_outer_position({50, 60}));
  ASSERT_TRUE(made->window->set_inner_size({300, 150}));
  const UINT dpi = dpi_of_window(made->hwnd);
  EXPECT_EQ(client_size(made->hwnd).cx, physical(300, dpi));
  EXPECT_EQ(client_size(made->hwnd).cy, physical(150, dpi));
  // Resizing must leave the outer position at 50,60.
  EXPECT_EQ(made->window->outer_position().value(), (PhysicalPosition{50, 60}));
  const auto seen = kinds(*made);
  // One size change must give exactly one resized event.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WindowEvent::Kind::resized), 1);
  // A zero width is refused.
  EXPECT_FALSE(made->window->set_inner_size({0, 10}));
  close(*made);
}

TEST(Windows, WidgetShowsWithoutTakingTheFocusAndHides) {
  const auto made = make(widget_definition("widget-show"));
  // before is read ahead of show, so the checks below prove the foreground did not change at all,
  // not only that it is not the widget.
  const HWND before = GetForegroundWindow();
  ASSERT_FALSE(IsWindowVisible(made->hwnd));
  ASSERT_TRUE(made->window->show());
  EXPECT_TRUE(IsWindowVisible(made->hwnd));
  // Pumping lets any activation messages run before the foreground window is read.
  pump();
  EXPECT_NE(GetForegroundWindow(), made->hwnd);
  EXPECT_EQ(GetForegroundWindow(), before);
  ASSERT_TRUE(made->window->hide());
  EXPECT_FALSE(IsWindowVisible(made->hwnd));
  close(*made);
}

TEST(Windows, SettingsWindowUnminimisesAndTakesTheFocus) {
  const auto made = make(settings_definition("setup-focus"));
  // The minimise comes straight from the system call, not from the window's own methods.
  ShowWindow(made->hwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(made->hwnd));
  ASSERT_TRUE(made->window->unminimize());
  EXPECT_FALSE(IsIconic(made->hwnd));
  ASSERT_TRUE(made->window->set_focus());
  EXPECT_TRUE(pump_until([&] { return GetForegroundWindow() == made->hwnd; }));
  // Focus goes to another window and comes back, with its events.
  made->events.clear();
  const auto other = make(settings_definition("setup-other"));
  ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == other->hwnd; }));
  ASSERT_TRUE(made->window->set_focus());
  ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == made->hwnd; }));
  // The list must be exactly unfocused then focused; any other event kind in this span fails the
  // test.
  EXPECT_EQ(kinds(*made), (std::vector<WindowEvent::Kind>{WindowEvent::Kind::unfocused,
                                                          WindowEvent::Kind::focused}));
  close(*other);
  close(*made);
}

TEST(Windows, CloseSendsItsEventsAndForgetsTheWindow) {
  // By the program, and by the system's close (another thread, as the
  // caption's button or Alt+F4 would send it).
  for (const bool by_system : {false, true}) {
    const std::string label = by_system ? "setup-closed-by-system" : "setup-closed";
    const auto made = make(settings_definition(label));
    ASSERT_NE(app().window(label), nullptr);
    if (by_system) {
      // PostMessageW only queues the close, so the window disappears while the loop pumps; the
      // test waits on IsWindow.
      PostMessageW(made->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      ASSERT_TRUE(pump_until([&] { return !IsWindow(made->hwnd); }));
    } else {
      ASSERT_TRUE(made->window->close());
    }
    EXPECT_FALSE(IsWindow(made->hwnd));
    const auto seen = kinds(*made);
    const auto requested = std::find(seen.begin(), seen.end(), WindowEvent::Kind::close_requested);
    const auto destroyed = std::find(seen.begin(), seen.end(), WindowEvent::Kind::destroyed);
    ASSERT_NE(requested, seen.end()) << label;
    ASSERT_NE(destroyed, seen.end()) << label;
    // Comparing the two iterators checks that close_requested came before destroyed in the
    // recorded events.
    EXPECT_LT(requested, destroyed);
    EXPECT_EQ(app().window(label), nullptr);
    // The Window object outlives its native window, and later calls fail with an error naming it
    // closed.
    const Status after = made->window->show();
    ASSERT_FALSE(after.ok());
    EXPECT_NE(after.error().find("closed"), std::string::npos);
    // The label is free again.
    const auto again = make(settings_definition(label));
    EXPECT_NE(again->hwnd, nullptr);
    close(*again);
  }
}

TEST(Windows, OperationsFromAnotherThreadRunOnTheMainThread) {
  const auto made = make(widget_definition("widget-threads"));
  // Both start as errors so the pump below can tell when the worker has returned from its second
  // call.
  Status moved = Error{"not run"};
  Result<PhysicalPosition> position = Error{"not run"};
  std::thread worker([&] {
    moved = made->window->set_outer_position({77, 88});
    position = made->window->outer_position();
  });
  // The test pumps before join because the worker's calls are carried out on the main thread,
  // which serves them only while it pumps.
  ASSERT_TRUE(pump_until([&] { return position.ok(); }));
  worker.join();
  EXPECT_TRUE(moved.ok());
  EXPECT_EQ(position.value(), (PhysicalPosition{77, 88}));
  // The event came on the main thread, from the main thread's call.
  EXPECT_EQ(moves(*made), (std::vector<PhysicalPosition>{{77, 88}}));
  close(*made);
}

TEST(Windows, MonitorsHaveWorkAreasAndScales) {
  const auto made = make(widget_definition("widget-monitors"));
  const auto all = made->window->available_monitors();
  ASSERT_TRUE(all.ok());
  ASSERT_FALSE(all.value().empty());
  const auto primary = made->window->primary_monitor();
  ASSERT_TRUE(primary.ok());
  ASSERT_TRUE(primary.value().has_value());
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Rect holds an origin and a size, so the work area's right and bottom edges become width and
  // height.
  EXPECT_EQ(primary.value()->work_area,
            (Rect{work.left, work.top, work.right - work.left, work.bottom - work.top}));
  EXPECT_DOUBLE_EQ(
      primary.value()->scale_factor,
      scale_of_dpi(dpi_of_monitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY))));
  EXPECT_FALSE(primary.value()->name.empty());
  const auto current = made->window->current_monitor();
  ASSERT_TRUE(current.ok());
  ASSERT_TRUE(current.value().has_value());
  // The new widget is expected on the primary monitor, so current and primary match by name.
  EXPECT_EQ(current.value()->name, primary.value()->name);
  EXPECT_DOUBLE_EQ(made->window->scale_factor().value(), primary.value()->scale_factor);
  close(*made);
}

TEST(Windows, MainThreadIsASingleThreadedApartment) {
  (void)app();
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
  // APTTYPE_MAINSTA is the first single-threaded apartment in the process, so either value passes.
  EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
}

TEST(Windows, ProcessIsPerMonitorDpiAware) {
  (void)app();  // the backend made the process aware before any window
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
}  // namespace peloryn::shell::win32::test

namespace peloryn::shell::win32::test {
namespace {

// Without MOUSEEVENTF_ABSOLUTE, dx and dy stay zero, so a button flag sends only a click at the
// current pointer.
void send_mouse(DWORD flags, LONG x = 0, LONG y = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    // Absolute input is in 0..65535 over the primary screen.
    input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &input, sizeof input);
}

TEST(Windows, StartDraggingRunsTheSystemsMoveLoop) {
  const auto made = make(widget_definition("widget-drag"));
  ASSERT_TRUE(made->window->set_outer_position({100, 100}));
  ASSERT_TRUE(made->window->show());
  // Cleared so that moves reports only what the drag produces.
  made->events.clear();
  // The button is down on the widget, as when a page starts a drag.
  send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 120, 120);
  send_mouse(MOUSEEVENTF_LEFTDOWN);
  pump();
  ASSERT_TRUE(made->window->native_handle().ok());
  ASSERT_TRUE(static_cast<WebWindow&>(*made->window).start_dragging());
  // The move loop follows the pointer until the button comes up; the
  // input is typed from a timer of that loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 180, 150);
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 220, 170);
    send_mouse(MOUSEEVENTF_LEFTUP);
  });
  // Finished when at least one move arrived and the left button reads as up; the move loop gets up
  // to ten seconds.
  const bool moved =
      pump_until([&] { return !moves(*made).empty() && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); },
                 std::chrono::seconds(10));
  // Runs even on timeout: the timer is killed and the button released so that a stuck drag does
  // not carry into later tests.
  KillTimer(nullptr, timer);
  send_mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(moved);
  pump();
  // The pointer went from 120,120 to 220,170, a shift of 100 and 50. Added to the window's
  // 100,100, that gives 200,150.
  EXPECT_EQ(made->window->outer_position().value(), (PhysicalPosition{200, 150}));
  EXPECT_EQ(moves(*made).back(), (PhysicalPosition{200, 150}));
  close(*made);
}

}  // namespace
}  // namespace peloryn::shell::win32::test
