// The desktop layer's decisions through a recording seam: the attach
// sequence, the subclass's answers and the WinEvent procedure.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_layer/layer.h"
#include "desktop_layer/win32_api.h"

namespace peloryn {
namespace {

using namespace desktop_layer;
using win32::Hwnd;

// Handles are only compared and named in the journal, never dereferenced.
Hwnd handle(std::uintptr_t value) { return reinterpret_cast<Hwnd>(value); }
const Hwnd WIDGET = handle(0x1010);
const Hwnd PROGMAN = handle(0x2020);
const Hwnd OTHER = handle(0x3030);
// What the recorder answers to RegisterWindowMessageW; the subclass is expected to treat this
// message as the new taskbar.
constexpr std::uint32_t TASKBAR_CREATED = 0xC0DE;
// A result only DefSubclassProc gives, so a send that answers it shows the message was passed on
// and not answered by the subclass.
constexpr win32::Lresult PASSED_ON = 0x5EED;

std::string hex(std::uintmax_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%jx", value);
  return text;
}

// Keeps only the low byte of each UTF-16 unit; used just for journal entries and failure messages.
std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

struct FakeWindow {
  std::u16string class_name;
  std::intptr_t ex_style = 0;
  std::intptr_t owner = 0;
  bool iconic = false;
  bool visible = true;
};

// Windows as records; every call is written to the journal with its
// arguments, windows by name.
class RecordingWin32 final : public win32::Api {
 public:
  // Named handles print by name, HWND_BOTTOM as "bottom", any other handle as hex.
  std::map<Hwnd, std::string> names = {{WIDGET, "widget"}, {PROGMAN, "progman"}, {OTHER, "other"}};
  std::map<Hwnd, FakeWindow> windows;
  std::uint32_t registered_message = TASKBAR_CREATED;
  // When set, GetClassNameW returns this count instead of the number copied, so a test can make
  // the count disagree with the buffer.
  std::optional<int> class_name_count;  // stands in for the count the call answers
  std::vector<std::string> journal;
  // The procedures attach hands over, kept so tests can call them directly as Windows would.
  win32::SubclassProc subclass = nullptr;
  std::vector<win32::WinEventProc> hooks;
  // The insert-after handle that reached DefSubclassProc with a WINDOWPOS, showing what the
  // subclass passed on.
  std::optional<Hwnd> insert_after_passed_on;

  std::string name(Hwnd hwnd) const {
    if (hwnd == win32::HWND_BOTTOM) return "bottom";
    const auto found = names.find(hwnd);
    return found == names.end() ? hex(reinterpret_cast<std::uintptr_t>(hwnd)) : found->second;
  }
  void note(std::string entry) { journal.push_back(std::move(entry)); }

  // The map is ordered by handle value, so the first window with the class wins; no match gives
  // null.
  Hwnd find_window(std::u16string_view class_name) override {
    note("FindWindowW " + narrow(class_name));
    for (const auto& [hwnd, window] : windows) {
      if (window.class_name == class_name) return hwnd;
    }
    return nullptr;
  }
  std::intptr_t get_window_long_ptr(Hwnd hwnd, int index) override {
    note("GetWindowLongPtrW " + name(hwnd) + " " + std::to_string(index));
    // windows[hwnd] inserts a default record for an unknown handle, so its style reads as zero.
    return index == win32::GWL_EXSTYLE ? windows[hwnd].ex_style : 0;
  }
  std::intptr_t set_window_long_ptr(Hwnd hwnd, int index, std::intptr_t value) override {
    // The owner index is journaled as -8 with the owner's name; both branches return the previous
    // value.
    if (index == win32::GWLP_HWNDPARENT) {
      note("SetWindowLongPtrW " + name(hwnd) + " -8 " + name(reinterpret_cast<Hwnd>(value)));
      return std::exchange(windows[hwnd].owner, value);
    }
    note("SetWindowLongPtrW " + name(hwnd) + " " + std::to_string(index) + " " +
         hex(static_cast<std::uintptr_t>(value)));
    return std::exchange(windows[hwnd].ex_style, value);
  }
  bool set_window_pos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
    note("SetWindowPos " + name(hwnd) + " " + name(after) + " " + std::to_string(x) + " " +
         std::to_string(y) + " " + std::to_string(cx) + " " + std::to_string(cy) + " " +
         hex(flags));
    return false;  // failures are ignored
  }
  bool show_window(Hwnd hwnd, int command) override {
    note("ShowWindow " + name(hwnd) + " " + std::to_string(command));
    windows[hwnd].iconic = false;
    windows[hwnd].visible = true;
    return false;
  }
  bool is_iconic(Hwnd hwnd) override {
    note("IsIconic " + name(hwnd));
    return windows[hwnd].iconic;
  }
  bool is_window_visible(Hwnd hwnd) override {
    note("IsWindowVisible " + name(hwnd));
    return windows[hwnd].visible;
  }
  int get_class_name(Hwnd hwnd, char16_t* buffer, int max_count) override {
    note("GetClassNameW " + name(hwnd) + " " + std::to_string(max_count));
    const std::u16string& text = windows[hwnd].class_name;
    // At most max_count minus one units are copied and then terminated; with 32, a forty-unit name
    // keeps 31.
    const int copied = std::min(static_cast<int>(text.size()), max_count - 1);
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = u'\0';
    return class_name_count.value_or(copied);
  }
  std::uint32_t register_window_message(std::u16string_view text) override {
    note("RegisterWindowMessageW " + narrow(text));
    return registered_message;
  }
  win32::Hwineventhook set_win_event_hook(std::uint32_t event_min, std::uint32_t event_max,
                                          win32::Hmodule module, win32::WinEventProc procedure,
                                          std::uint32_t process, std::uint32_t thread,
                                          std::uint32_t flags) override {
    note("SetWinEventHook " + hex(event_min) + " " + hex(event_max) + " module " +
         hex(reinterpret_cast<std::uintptr_t>(module)) + " process " + std::to_string(process) +
         " thread " + std::to_string(thread) + " flags " + hex(flags));
    hooks.push_back(procedure);
    return nullptr;  // a failed hook is ignored
  }
  bool set_window_subclass(Hwnd hwnd, win32::SubclassProc procedure, std::uintptr_t id,
                           std::uintptr_t data) override {
    note("SetWindowSubclass " + name(hwnd) + " " + hex(id) + " " + hex(data));
    subclass = procedure;
    return true;
  }
  win32::Lresult def_subclass_proc(Hwnd hwnd, std::uint32_t message, win32::Wparam wparam,
                                   win32::Lparam lparam) override {
    note("DefSubclassProc " + name(hwnd) + " " + hex(message) + " " + hex(wparam) +
         (lparam ? " lparam" : " 0"));
    // The insert-after handle is read only when a WINDOWPOS pointer came with the message.
    if (message == win32::WM_WINDOWPOSCHANGING && lparam) {
      insert_after_passed_on = reinterpret_cast<win32::WindowPos*>(lparam)->hwndInsertAfter;
    }
    return PASSED_ON;
  }
  win32::Hresult dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute, const void* value,
                                          std::uint32_t size) override {
    note("DwmSetWindowAttribute " + name(hwnd) + " " + std::to_string(attribute) + " " +
         std::to_string(*static_cast<const std::uint32_t*>(value)) + " size " +
         std::to_string(size));
    return -1;  // a failing result is ignored
  }
  win32::Ntstatus rtl_get_version(win32::OsVersionInfoEx&) override {
    note("unexpected RtlGetVersion");
    return 0;
  }
  win32::Hmodule load_library(std::string_view) override {
    note("unexpected LoadLibraryA");
    return nullptr;
  }
  void* get_proc_address(win32::Hmodule, std::string_view) override {
    note("unexpected GetProcAddress");
    return nullptr;
  }
  bool call_set_window_composition_attribute(void*, Hwnd,
                                             win32::WindowCompositionAttribData&) override {
    note("unexpected SetWindowCompositionAttribute");
    return false;
  }
};

// The entry every return to the bottom writes, with zero position and size and flags 0x213.
const std::string TO_BOTTOM = "SetWindowPos widget bottom 0 0 0 0 0x213";

class DesktopLayer : public ::testing::Test {
 protected:
  DesktopLayer() {
    // The widget starts with WS_EX_APPWINDOW and an extra bit 0x100, which must survive the
    // attach.
    api.windows[WIDGET] = {u"PelorynWidget", win32::WS_EX_APPWINDOW | 0x100};
    api.windows[PROGMAN] = {u"Progman"};
    api.windows[OTHER] = {u"Notepad"};
  }

  // Attached, with a clean journal.
  void attached() {
    // attach sets the statics, the subclass and the hooks that the later calls rely on.
    attach(api, WIDGET);
    api.journal.clear();
  }
  win32::Lresult send(std::uint32_t message, win32::Wparam wparam = 0, win32::Lparam lparam = 0) {
    // Calls the captured subclass with SUBCLASS_ID and zero data; before an attach the pointer is
    // null.
    return api.subclass(api, WIDGET, message, wparam, lparam, SUBCLASS_ID, 0);
  }
  void event(std::uint32_t event, Hwnd hwnd) {
    // at(0) throws when no hook was set; both hooks hold the same procedure, so the first serves
    // every event.
    api.hooks.at(0)(api, nullptr, event, hwnd, 0, 0, 0, 0);
  }

  RecordingWin32 api;
};

TEST_F(DesktopLayer, TheAttachRunsInOrderAndSetsBothStatics) {
  attach(api, WIDGET);
  // The order is the contract: styles, owner and DWM attribute first, then the message, subclass
  // and two hooks, and only then the move to the bottom.
  EXPECT_EQ(api.journal, (std::vector<std::string>{
                             "GetWindowLongPtrW widget -20",
                             "SetWindowLongPtrW widget -20 0x8000180",
                             "FindWindowW Progman",
                             "SetWindowLongPtrW widget -8 progman",
                             "DwmSetWindowAttribute widget 33 2 size 4",
                             "RegisterWindowMessageW TaskbarCreated",
                             "SetWindowSubclass widget 0xa0a7 0x0",
                             "SetWinEventHook 0x3 0x3 module 0x0 process 0 thread 0 flags 0x0",
                             "SetWinEventHook 0x16 0x16 module 0x0 process 0 thread 0 flags 0x0",
                             TO_BOTTOM,
                         }));
  // No taskbar button, never activated; the other style bits stay.
  EXPECT_EQ(api.windows[WIDGET].ex_style,
            0x100 | win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);
  EXPECT_EQ(WIDGET_HWND, WIDGET);
  EXPECT_EQ(TASKBAR_CREATED_MSG, TASKBAR_CREATED);
  EXPECT_EQ(api.subclass, &widget_subclass_proc);
  EXPECT_EQ(api.hooks, (std::vector<win32::WinEventProc>{&on_win_event, &on_win_event}));
}

TEST_F(DesktopLayer, WithoutAProgramManagerTheOwnerWaitsForANewTaskbar) {
  api.windows.erase(PROGMAN);
  attach(api, WIDGET);
  EXPECT_EQ(api.windows[WIDGET].owner, 0);
  // Nine of the ten attach entries: with no Progman found the owner is never set, and the move to
  // the bottom still comes last.
  EXPECT_EQ(api.journal.size(), 9u);  // everything but the owner
  EXPECT_EQ(api.journal.back(), TO_BOTTOM);

  api.windows[PROGMAN] = {u"Progman"};
  api.journal.clear();
  // The taskbar message sets the owner that was missing, returns the widget to the bottom, and is
  // still passed on.
  EXPECT_EQ(send(TASKBAR_CREATED), PASSED_ON);
  EXPECT_EQ(api.journal,
            (std::vector<std::string>{"FindWindowW Progman", "SetWindowLongPtrW widget -8 progman",
                                      TO_BOTTOM, "DefSubclassProc widget 0xc0de 0x0 0"}));
  EXPECT_EQ(api.windows[WIDGET].owner, reinterpret_cast<std::intptr_t>(PROGMAN));
}

TEST_F(DesktopLayer, TheSubclassAnswersEachMessage) {
  attached();
  struct Case {
    std::uint32_t message;
    win32::Wparam wparam;
    win32::Lresult answer;
    bool passed_on;
  };
  // Only activation by mouse and minimise are answered by the subclass; every other message goes
  // to DefSubclassProc.
  const std::vector<Case> cases = {
      {win32::WM_MOUSEACTIVATE, 0, win32::MA_NOACTIVATE, false},
      {win32::WM_SYSCOMMAND, win32::SC_MINIMIZE, 0, false},
      {win32::WM_SYSCOMMAND, 0xF022, 0, false},  // minimise with the system's low bits
      {win32::WM_SYSCOMMAND, win32::SC_CLOSE, PASSED_ON, true},
      {win32::WM_SYSCOMMAND, 0xF030, PASSED_ON, true},  // maximise
      {win32::WM_SYSCOMMAND, 0xF120, PASSED_ON, true},  // restore
      {win32::WM_SYSCOMMAND, 0xF010, PASSED_ON, true},  // move
      {0x000F, 0, PASSED_ON, true},                     // paint
      {0, 0, PASSED_ON, true},
  };
  for (const Case& c : cases) {
    api.journal.clear();
    EXPECT_EQ(send(c.message, c.wparam), c.answer) << hex(c.message) << " " << hex(c.wparam);
    const std::vector<std::string> passed = {"DefSubclassProc widget " + hex(c.message) + " " +
                                             hex(c.wparam) + " 0"};
    EXPECT_EQ(api.journal, c.passed_on ? passed : std::vector<std::string>{})
        << hex(c.message) << " " << hex(c.wparam);
  }
}

TEST_F(DesktopLayer, AFailedRegistrationMatchesNoMessage) {
  // A zero registration must match no message, so message 0 is passed on without the owner search.
  api.registered_message = 0;
  attached();
  EXPECT_EQ(TASKBAR_CREATED_MSG, 0u);
  EXPECT_EQ(send(0), PASSED_ON);
  EXPECT_EQ(api.journal, std::vector<std::string>{"DefSubclassProc widget 0x0 0x0 0"});
}

TEST_F(DesktopLayer, EveryZOrderChangeEndsAtTheBottom) {
  attached();
  struct Case {
    std::uint32_t flags;
    Hwnd asked;
    Hwnd expected;
  };
  // Without SWP_NOZORDER any asked place, top, another window or -1, becomes the bottom; with it
  // the asked handle is left as it is.
  const std::vector<Case> cases = {
      {0, nullptr, win32::HWND_BOTTOM},  // HWND_TOP
      {win32::SWP_NOMOVE | win32::SWP_NOSIZE, OTHER, win32::HWND_BOTTOM},
      {win32::SWP_NOACTIVATE, handle(static_cast<std::uintptr_t>(-1)), win32::HWND_BOTTOM},
      {win32::SWP_NOZORDER, OTHER, OTHER},
      {win32::SWP_NOZORDER | win32::SWP_NOMOVE, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    win32::WindowPos position{WIDGET, c.asked, 1, 2, 3, 4, c.flags};
    api.insert_after_passed_on.reset();
    EXPECT_EQ(send(win32::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win32::Lparam>(&position)),
              PASSED_ON);
    EXPECT_EQ(position.hwndInsertAfter, c.expected) << hex(c.flags);
    EXPECT_EQ(api.insert_after_passed_on, c.expected) << hex(c.flags);
    // Only the insert-after handle may change; the position and flags stay as asked.
    EXPECT_EQ(position.x, 1);
    EXPECT_EQ(position.flags, c.flags);
  }
  api.journal.clear();
  // A WINDOWPOS change without a structure is passed on without being read.
  EXPECT_EQ(send(win32::WM_WINDOWPOSCHANGING, 0, 0), PASSED_ON);
  EXPECT_EQ(api.journal, std::vector<std::string>{"DefSubclassProc widget 0x46 0x0 0"});
}

TEST_F(DesktopLayer, TheDesktopInFrontBringsTheWidgetBack) {
  struct State {
    bool iconic;
    bool visible;
    std::vector<std::string> calls;
  };
  // A shown widget just returns to the bottom; a minimised or hidden one is shown first, and a
  // minimised one is not asked about visibility.
  const std::vector<State> states = {
      {false, true, {"IsIconic widget", "IsWindowVisible widget", TO_BOTTOM}},
      {true, true, {"IsIconic widget", "ShowWindow widget 4", TO_BOTTOM}},
      {false,
       false,
       {"IsIconic widget", "IsWindowVisible widget", "ShowWindow widget 4", TO_BOTTOM}},
  };
  // Both desktop classes, WorkerW and Progman, bring the widget back the same way.
  for (const std::u16string desktop : {u"WorkerW", u"Progman"}) {
    for (const State& state : states) {
      attached();
      api.windows[OTHER].class_name = desktop;
      api.windows[WIDGET].iconic = state.iconic;
      api.windows[WIDGET].visible = state.visible;
      event(win32::EVENT_SYSTEM_FOREGROUND, OTHER);
      // The class name is always read into a 32-unit buffer first.
      std::vector<std::string> expected = {"GetClassNameW other 32"};
      expected.insert(expected.end(), state.calls.begin(), state.calls.end());
      EXPECT_EQ(api.journal, expected) << narrow(desktop) << state.iconic << state.visible;
      EXPECT_TRUE(api.windows[WIDGET].visible);
      EXPECT_FALSE(api.windows[WIDGET].iconic);
    }
  }
}

TEST_F(DesktopLayer, AnyOtherForegroundClassDoesNothing) {
  std::u16string long_name = u"Progman";
  // Forty units, cut to 31 by the buffer, so the name no longer matches.
  long_name.append(33, u'x');  // cut to 31 units by the buffer
  const std::u16string lone_surrogate = std::u16string(u"Progma") + char16_t(0xD800);
  // The match is exact and case-sensitive; a lone surrogate or a name with extra or missing units
  // does nothing.
  for (const std::u16string& name :
       {std::u16string(u"workerw"), std::u16string(u"PROGMAN"), std::u16string(u"WorkerWX"),
        std::u16string(u"Progman2"), std::u16string(u" Progman"), std::u16string(u"Shell_TrayWnd"),
        std::u16string(), long_name, lone_surrogate}) {
    attached();
    api.windows[OTHER].class_name = name;
    api.windows[WIDGET].iconic = true;
    event(win32::EVENT_SYSTEM_FOREGROUND, OTHER);
    EXPECT_EQ(api.journal, std::vector<std::string>{"GetClassNameW other 32"}) << narrow(name);
  }
}

TEST_F(DesktopLayer, TheClassNameIsAsLongAsTheCountSays) {
  struct Case {
    std::u16string in_buffer;
    int count;
    bool shown;
  };
  // "ProgmanXYZ" with count 7 reads as Progman, while 6 reads Progma; a count of 1000 is limited
  // to the buffer, and -1 gives an empty name.
  const std::vector<Case> cases = {
      {u"ProgmanXYZ", 7, true},  // the count, not the terminator, ends the name
      {u"Progman", 6, false},
      {u"Progman", -1, false},   // counts as none
      {u"Progman", 1000, false}  // never past the buffer
  };
  for (const Case& c : cases) {
    attached();
    api.windows[OTHER].class_name = c.in_buffer;
    api.class_name_count = c.count;
    event(win32::EVENT_SYSTEM_FOREGROUND, OTHER);
    // A match gives four entries, the class read, IsIconic, IsWindowVisible and the move to the
    // bottom, because the widget starts shown and not minimised.
    EXPECT_EQ(api.journal.size(), c.shown ? 4u : 1u) << c.count;
  }
}

TEST_F(DesktopLayer, OnlyTheWidgetStartingToMinimiseIsUndone) {
  attached();
  api.windows[WIDGET].iconic = true;
  // A minimising widget is shown again without the visibility check, then returned to the bottom.
  event(win32::EVENT_SYSTEM_MINIMIZESTART, WIDGET);
  EXPECT_EQ(api.journal,
            (std::vector<std::string>{"IsIconic widget", "ShowWindow widget 4", TO_BOTTOM}));

  // Another window, a null handle, or any other event with the widget writes nothing.
  for (const auto& [event_id, hwnd] : std::vector<std::pair<std::uint32_t, Hwnd>>{
           {win32::EVENT_SYSTEM_MINIMIZESTART, OTHER},
           {win32::EVENT_SYSTEM_MINIMIZESTART, nullptr},
           {0x0017, WIDGET},  // EVENT_SYSTEM_MINIMIZEEND
           {0x8005, WIDGET},  // EVENT_OBJECT_FOCUS
           {0, WIDGET},
       }) {
    api.journal.clear();
    api.windows[OTHER].class_name = u"Progman";
    event(event_id, hwnd);
    EXPECT_EQ(api.journal, std::vector<std::string>{}) << hex(event_id);
  }
}

// A process of its own, so that the statics are as the program starts.
TEST(DesktopLayerBeforeAttachDeathTest, TheWinEventProcedureDoesNothing) {
  // The threadsafe style runs the death test in a new copy of the program, so the statics start
  // unset.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Before any attach, neither event may call the seam or set the statics; the child exits 0 only
  // then.
  EXPECT_EXIT(
      {
        RecordingWin32 api;
        api.windows[OTHER] = {u"Progman"};
        on_win_event(api, nullptr, win32::EVENT_SYSTEM_MINIMIZESTART, nullptr, 0, 0, 0, 0);
        on_win_event(api, nullptr, win32::EVENT_SYSTEM_FOREGROUND, OTHER, 0, 0, 0, 0);
        const bool untouched =
            api.journal.empty() && WIDGET_HWND == nullptr && TASKBAR_CREATED_MSG == 0;
        std::exit(untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace peloryn
