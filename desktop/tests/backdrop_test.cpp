/*
 * Tests how win32::set_backdrop and the widget backdrop functions choose a Windows call from the
 * build number, and how they report whether vibrancy is on. RecordingWin32 stands in for
 * win32::Api. It answers the version query with a chosen build and writes each backdrop call as a
 * text line in its journal, so a test compares the whole call sequence with one expected vector.
 * Win32WidgetApp wraps a headless app so the window labelled "widget" is a Win32Window on a fixed
 * handle. The fixture gives both apps an AppState and the same recorder, and vibrancy is read and
 * written under AppState's mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_state/app_state.h"
#include "desktop_layer/win32_api.h"
#include "desktop_layer/win32_backdrop.h"
#include "lib/backdrop.h"
#include "peloryn/shell/headless.h"
#include "win32_window.h"

namespace peloryn {
namespace {

using win32::Hwnd;

// Fixed fake handles. Their hex forms 0x1010, 0x7700 and 0x7710 appear verbatim in the expected
// journal lines, so changing a value means changing those strings too.
const Hwnd kWidget = reinterpret_cast<Hwnd>(std::uintptr_t{0x1010});
const win32::Hmodule kUser32 = reinterpret_cast<win32::Hmodule>(std::uintptr_t{0x7700});
void* const kComposition = reinterpret_cast<void*>(std::uintptr_t{0x7710});

// Formats as lowercase hex with a 0x prefix and no padding, so 16777216 becomes 0x1000000. The 24
// bytes hold the prefix, sixteen digits and the terminator.
std::string hex(std::uintmax_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%jx", value);
  return text;
}

// Reports a build number and records the backdrop calls.
class RecordingWin32 final : public win32::Api {
 public:
  // Knobs a test sets before the call: the build reported, the status of the version read, and
  // whether user32.dll and the composition function can be found.
  std::uint32_t build = 22621;
  win32::Ntstatus version_status = 0;
  bool has_user32 = true;
  bool has_composition = true;
  std::vector<std::string> journal;

  void note(std::string entry) { journal.push_back(std::move(entry)); }

  win32::Ntstatus rtl_get_version(win32::OsVersionInfoEx& info) override {
    // The record arrives with its size and nothing else set.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    // Checks every byte after the size field, so any field the caller set shows up as "not zeroed"
    // in the journal.
    const bool rest_zero = std::all_of(bytes + sizeof info.dwOSVersionInfoSize, bytes + sizeof info,
                                       [](unsigned char b) { return b == 0; });
    note("RtlGetVersion " + std::to_string(info.dwOSVersionInfoSize) +
         (rest_zero ? " zeroed" : " not zeroed"));
    // The build is written even when version_status reports failure, so a failing test shows that
    // the caller ignores the record in that case.
    info.dwMajorVersion = 10;
    info.dwBuildNumber = build;
    return version_status;
  }
  // Records the handle, the attribute, the first four bytes of the value read as a number, and the
  // size the caller passed.
  win32::Hresult dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute, const void* value,
                                          std::uint32_t size) override {
    note("DwmSetWindowAttribute " + hex(reinterpret_cast<std::uintptr_t>(hwnd)) + " " +
         std::to_string(attribute) + " " +
         std::to_string(*static_cast<const std::uint32_t*>(value)) + " size " +
         std::to_string(size));
    return -1;  // the answer changes nothing
  }
  win32::Hmodule load_library(std::string_view name) override {
    note("LoadLibraryA " + std::string(name));
    return has_user32 ? kUser32 : nullptr;
  }
  void* get_proc_address(win32::Hmodule module, std::string_view name) override {
    note("GetProcAddress " + hex(reinterpret_cast<std::uintptr_t>(module)) + " " +
         std::string(name));
    return has_composition ? kComposition : nullptr;
  }
  bool call_set_window_composition_attribute(void* function, Hwnd hwnd,
                                             win32::WindowCompositionAttribData& data) override {
    // Reads the accent policy the caller points at, so the journal line shows its four fields and
    // the size passed with it.
    const auto& policy = *static_cast<const win32::AccentPolicy*>(data.data);
    note("SetWindowCompositionAttribute " + hex(reinterpret_cast<std::uintptr_t>(function)) + " " +
         hex(reinterpret_cast<std::uintptr_t>(hwnd)) + " " + std::to_string(data.attribute) + " {" +
         std::to_string(policy.accent_state) + " " + std::to_string(policy.accent_flags) + " " +
         hex(policy.gradient_color) + " " + std::to_string(policy.animation_id) + "} size " +
         std::to_string(data.size));
    return false;  // the answer changes nothing
  }

  // The window, hook and subclass calls take no part in setting a backdrop. Each one logs
  // "unexpected …", so any use of them breaks the journal comparison.
  Hwnd find_window(std::u16string_view) override { return unexpected<Hwnd>("FindWindowW"); }
  std::intptr_t get_window_long_ptr(Hwnd, int) override {
    return unexpected<std::intptr_t>("GetWindowLongPtrW");
  }
  std::intptr_t set_window_long_ptr(Hwnd, int, std::intptr_t) override {
    return unexpected<std::intptr_t>("SetWindowLongPtrW");
  }
  bool set_window_pos(Hwnd, Hwnd, int, int, int, int, std::uint32_t) override {
    return unexpected<bool>("SetWindowPos");
  }
  bool show_window(Hwnd, int) override { return unexpected<bool>("ShowWindow"); }
  bool is_iconic(Hwnd) override { return unexpected<bool>("IsIconic"); }
  bool is_window_visible(Hwnd) override { return unexpected<bool>("IsWindowVisible"); }
  int get_class_name(Hwnd, char16_t*, int) override { return unexpected<int>("GetClassNameW"); }
  std::uint32_t register_window_message(std::u16string_view) override {
    return unexpected<std::uint32_t>("RegisterWindowMessageW");
  }
  win32::Hwineventhook set_win_event_hook(std::uint32_t, std::uint32_t, win32::Hmodule,
                                          win32::WinEventProc, std::uint32_t, std::uint32_t,
                                          std::uint32_t) override {
    return unexpected<win32::Hwineventhook>("SetWinEventHook");
  }
  bool set_window_subclass(Hwnd, win32::SubclassProc, std::uintptr_t, std::uintptr_t) override {
    return unexpected<bool>("SetWindowSubclass");
  }
  win32::Lresult def_subclass_proc(Hwnd, std::uint32_t, win32::Wparam, win32::Lparam) override {
    return unexpected<win32::Lresult>("DefSubclassProc");
  }

 private:
  // Returns a value-initialised T (null, zero or false) after logging, so a stray call neither
  // crashes nor goes unseen.
  template <class T>
  T unexpected(const std::string& name) {
    note("unexpected " + name);
    return T{};
  }
};

// The expected first entry of every set_backdrop call below: a 284-byte record with every other
// byte zero.
const std::string kVersion = "RtlGetVersion 284 zeroed";
const std::string kLoad = "LoadLibraryA user32.dll";
const std::string kLookup = "GetProcAddress 0x7700 SetWindowCompositionAttribute";

// Each case runs on a new recorder. Builds 22523 and up use DwmSetWindowAttribute; builds 17763 to
// 22522 load user32.dll and use SetWindowCompositionAttribute; older builds call nothing. Vibrancy
// is true only when turning on at build 17763 or later.
TEST(Win32Backdrop, TheBuildNumberChoosesTheCallAndTheOutcome) {
  struct Case {
    std::uint32_t build;
    bool on;
    std::vector<std::string> calls;  // after the version read
    bool vibrancy;
  };
  // On and off differ only in the value written, 3 against 1, each with a 4-byte size.
  const std::string dwm_on = "DwmSetWindowAttribute 0x1010 38 3 size 4";
  const std::string dwm_off = "DwmSetWindowAttribute 0x1010 38 1 size 4";
  // On sets the accent fields 4, 0, 0x1000000, 0 and off sets 0, 2, 0, 0. Both pass attribute 19
  // and a 16-byte record.
  const std::string acrylic =
      "SetWindowCompositionAttribute 0x7710 0x1010 19 {4 0 0x1000000 0} size 16";
  const std::string cleared = "SetWindowCompositionAttribute 0x7710 0x1010 19 {0 2 0x0 0} size 16";
  const std::vector<Case> cases = {
      {22621, true, {dwm_on}, true},
      {22523, true, {dwm_on}, true},
      {22522, true, {kLoad, kLookup, acrylic}, true},
      {19045, true, {kLoad, kLookup, acrylic}, true},
      {17763, true, {kLoad, kLookup, acrylic}, true},
      {17762, true, {}, false},
      {17134, true, {}, false},
      {22621, false, {dwm_off}, false},
      {22523, false, {dwm_off}, false},
      {22522, false, {kLoad, kLookup, cleared}, false},
      {17763, false, {kLoad, kLookup, cleared}, false},
      {17134, false, {}, false},
  };
  for (const Case& c : cases) {
    RecordingWin32 api;
    api.build = c.build;
    EXPECT_EQ(win32::set_backdrop(api, kWidget, c.on), c.vibrancy) << c.build << " " << c.on;
    // The full expected journal is the version read followed by the case's own calls.
    std::vector<std::string> expected = {kVersion};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(api.journal, expected) << c.build << " " << c.on;
  }
}

// The outcome follows from the build alone: a missing library or function still gives true when
// turning on. Nothing is cached between calls, since the second call loads and looks up again.
TEST(Win32Backdrop, WithoutTheCompositionFunctionNothingIsCalledYetTheOutcomeStands) {
  RecordingWin32 no_library;
  no_library.build = 19045;
  no_library.has_user32 = false;
  EXPECT_TRUE(win32::set_backdrop(no_library, kWidget, true));
  EXPECT_EQ(no_library.journal, (std::vector<std::string>{kVersion, kLoad}));

  RecordingWin32 no_function;
  no_function.build = 19045;
  no_function.has_composition = false;
  EXPECT_TRUE(win32::set_backdrop(no_function, kWidget, true));
  EXPECT_FALSE(win32::set_backdrop(no_function, kWidget, false));
  EXPECT_EQ(no_function.journal,
            (std::vector<std::string>{kVersion, kLoad, kLookup, kVersion, kLoad, kLookup}));
}

TEST(Win32Backdrop, AFailedVersionReadCountsAsAnOldBuild) {
  RecordingWin32 api;
  // A negative status counts as failure even though the fake still reports build 22621, so no
  // backdrop call follows and vibrancy is false.
  api.version_status = -1;
  EXPECT_FALSE(win32::set_backdrop(api, kWidget, true));
  EXPECT_EQ(api.journal, std::vector<std::string>{kVersion});
}

using testing::Win32Window;

// The headless application, but its widget is a Win32 window.
class Win32WidgetApp final : public shell::App {
 public:
  // Holds a reference to the headless app, which must outlive this wrapper. Every member except
  // window() forwards to it.
  explicit Win32WidgetApp(shell::HeadlessApp& inner) : inner_(inner) {}
  const shell::AppContext& context() const override { return inner_.context(); }
  // Only the label "widget" is answered by the Win32 window; any other label goes to the headless
  // app.
  std::shared_ptr<shell::Window> window(std::string_view label) override {
    return label == "widget" ? widget_ : inner_.window(label);
  }
  Result<std::shared_ptr<shell::Window>> create_window(
      const shell::WindowDefinition& definition) override {
    return inner_.create_window(definition);
  }
  Status emit(std::string_view event, const nlohmann::json& payload) override {
    return inner_.emit(event, payload);
  }
  Status emit_to(std::string_view label, std::string_view event,
                 const nlohmann::json& payload) override {
    return inner_.emit_to(label, event, payload);
  }
  bool is_main_thread() const override { return inner_.is_main_thread(); }
  Status post_to_main_thread(std::function<void()> work) override {
    return inner_.post_to_main_thread(std::move(work));
  }
  const shell::AppPaths& paths() const override { return inner_.paths(); }
  shell::TaskRuntime& tasks() override { return inner_.tasks(); }
  shell::Notifications& notifications() override { return inner_.notifications(); }
  shell::Autostart& autostart() override { return inner_.autostart(); }
  shell::UrlOpener& opener() override { return inner_.opener(); }
  shell::Tray& tray() override { return inner_.tray(); }
  shell::SystemState& system_state() override { return inner_.system_state(); }
  void exit(int code) override { inner_.exit(code); }
  int run() override { return inner_.run(); }

 private:
  shell::HeadlessApp& inner_;
  std::shared_ptr<shell::Window> widget_ = std::make_shared<Win32Window>(kWidget);
};

// Reads under vibrancy_mutex, so the read is ordered with writes made on other threads under that
// lock.
bool vibrancy_of(shell::App& app) {
  const auto state = app.state<AppState>();
  std::lock_guard lock(state->vibrancy_mutex);
  return state->vibrancy;
}

void set_vibrancy(shell::App& app, bool on) {
  const auto state = app.state<AppState>();
  std::lock_guard lock(state->vibrancy_mutex);
  state->vibrancy = on;
}

class WidgetBackdrop : public ::testing::Test {
 protected:
  // Both the wrapper and the headless app get default settings and the shared recorder, since
  // tests query either one. All members are built before this body runs, so api already exists.
  WidgetBackdrop() {
    for (shell::App* each : {static_cast<shell::App*>(&headless), static_cast<shell::App*>(&app)}) {
      each->manage(std::make_shared<AppState>(default_settings()));
      each->manage<win32::Api>(api);
    }
  }

  shell::HeadlessApp headless{shell::Registrations{}, shell::AppContext{}};
  // Declared after headless, so the headless app is built first and destroyed last, outliving the
  // wrapper that refers to it.
  Win32WidgetApp app{headless};
  std::shared_ptr<RecordingWin32> api = std::make_shared<RecordingWin32>();
};

// Build 22621 is the default, so both calls go through DwmSetWindowAttribute and vibrancy follows
// the requested state.
TEST_F(WidgetBackdrop, AWin32WidgetGetsTheBackdropAndVibrancyTellsTheOutcome) {
  apply_widget_backdrop(app, true);
  EXPECT_TRUE(vibrancy_of(app));
  apply_widget_backdrop(app, false);
  EXPECT_FALSE(vibrancy_of(app));
  EXPECT_EQ(api->journal,
            (std::vector<std::string>{kVersion, "DwmSetWindowAttribute 0x1010 38 3 size 4",
                                      kVersion, "DwmSetWindowAttribute 0x1010 38 1 size 4"}));

  // An old build makes no backdrop call and leaves vibrancy false even when turning on.
  api->build = 17134;
  apply_widget_backdrop(app, true);
  EXPECT_FALSE(vibrancy_of(app));
}

// A headless widget is not a Win32 window, so no Win32 call is made and vibrancy is cleared from
// true.
TEST_F(WidgetBackdrop, AnotherWindowSystemOrNoWin32CallsMeanNoVibrancy) {
  shell::WindowDefinition widget;
  widget.label = "widget";
  ASSERT_TRUE(headless.create_window(widget).ok());
  set_vibrancy(headless, true);
  apply_widget_backdrop(headless, true);
  EXPECT_FALSE(vibrancy_of(headless));
  EXPECT_EQ(api->journal, std::vector<std::string>{});

  shell::HeadlessApp bare{shell::Registrations{},
                          shell::AppContext{}};  // a Win32 widget, but nothing to call Windows with
  // The widget is Win32, but no win32::Api is managed in this app, which also clears vibrancy.
  Win32WidgetApp no_api{bare};
  no_api.manage(std::make_shared<AppState>(default_settings()));
  set_vibrancy(no_api, true);
  apply_widget_backdrop(no_api, true);
  EXPECT_FALSE(vibrancy_of(no_api));
}

// With no window labelled widget, vibrancy keeps its value and the headless app records nothing.
TEST_F(WidgetBackdrop, WithoutAWidgetWindowVibrancyKeepsItsValue) {
  set_vibrancy(headless, true);
  apply_widget_backdrop(headless, false);
  EXPECT_TRUE(vibrancy_of(headless));
  EXPECT_EQ(headless.journal(), std::vector<std::string>{});
}

// set_widget_backdrop applies the change at once on the main thread. From a task it posts the
// change, and only pump() runs it.
TEST_F(WidgetBackdrop, TheChangeRunsOnTheMainThreadOnly) {
  set_widget_backdrop(app, true);  // on the main thread: done before returning
  EXPECT_TRUE(vibrancy_of(app));

  headless.tasks().spawn([this] { set_widget_backdrop(app, false); });
  // Waiting for the pool ensures the task has finished posting before vibrancy is checked.
  ASSERT_TRUE(headless.task_pool().wait_idle());
  EXPECT_TRUE(vibrancy_of(app));  // posted, not yet run
  EXPECT_EQ(headless.pump(), 1u);
  EXPECT_FALSE(vibrancy_of(app));

  // When posting fails, the change is dropped: pump finds nothing to run and vibrancy keeps its
  // old value.
  headless.set_failure(shell::HeadlessFacility::post_to_main_thread);
  headless.tasks().spawn([this] { set_widget_backdrop(app, true); });
  ASSERT_TRUE(headless.task_pool().wait_idle());
  EXPECT_EQ(headless.pump(), 0u);
  EXPECT_FALSE(vibrancy_of(app));
}

}  // namespace
}  // namespace peloryn
