// The backdrop's decisions through a recording seam: which call each
// Windows build gets, and what it answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop_layer/backdrop.h"
#include "desktop_layer/win32_api.h"

namespace peloryn {
namespace {

using win32::Hwnd;

// Fixed handle values; hex() prints them, so the journal can be compared with literal strings such
// as "0x1010" and "0x7700".
const Hwnd WIDGET = reinterpret_cast<Hwnd>(std::uintptr_t{0x1010});
const win32::Hmodule USER32 = reinterpret_cast<win32::Hmodule>(std::uintptr_t{0x7700});
void* const COMPOSITION = reinterpret_cast<void*>(std::uintptr_t{0x7710});

// Prints lowercase hex with a 0x prefix through %jx: 0x7710 becomes "0x7710" and zero becomes
// "0x0".
std::string hex(std::uintmax_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%jx", value);
  return text;
}

// Reports a build number and records the backdrop calls.
class RecordingWin32 final : public win32::Api {
 public:
  // Defaults are a successful read of build 22621 with user32 and the composition function both
  // present; each test changes only what it needs.
  std::uint32_t build = 22621;
  win32::Ntstatus version_status = 0;
  bool has_user32 = true;
  bool has_composition = true;
  std::vector<std::string> journal;

  void note(std::string entry) { journal.push_back(std::move(entry)); }

  // Records the size field and whether every later byte was zero, then reports major version 10
  // and the configured build with the configured status.
  win32::Ntstatus rtl_get_version(win32::OsVersionInfoEx& info) override {
    // The record arrives with its size and nothing else set.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    // The scan starts after the size field's bytes, so any other byte already set turns the entry
    // into "not zeroed" and breaks the expected journal.
    const bool rest_zero = std::all_of(bytes + sizeof info.dwOSVersionInfoSize, bytes + sizeof info,
                                       [](unsigned char b) { return b == 0; });
    note("RtlGetVersion " + std::to_string(info.dwOSVersionInfoSize) +
         (rest_zero ? " zeroed" : " not zeroed"));
    info.dwMajorVersion = 10;
    info.dwBuildNumber = build;
    return version_status;
  }
  win32::Hresult dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute, const void* value,
                                          std::uint32_t size) override {
    // The value is read as a 32-bit integer, so on and off differ only in that number, as in "38 3
    // size 4" against "38 1 size 4".
    note("DwmSetWindowAttribute " + hex(reinterpret_cast<std::uintptr_t>(hwnd)) + " " +
         std::to_string(attribute) + " " +
         std::to_string(*static_cast<const std::uint32_t*>(value)) + " size " +
         std::to_string(size));
    return -1;  // the answer changes nothing
  }
  win32::Hmodule load_library(std::string_view name) override {
    note("LoadLibraryA " + std::string(name));
    // When user32 is missing, the recorder never reaches GetProcAddress, and the second test
    // expects no lookup entry.
    return has_user32 ? USER32 : nullptr;
  }
  void* get_proc_address(win32::Hmodule module, std::string_view name) override {
    note("GetProcAddress " + hex(reinterpret_cast<std::uintptr_t>(module)) + " " +
         std::string(name));
    return has_composition ? COMPOSITION : nullptr;
  }
  bool call_set_window_composition_attribute(void* function, Hwnd hwnd,
                                             win32::WindowCompositionAttribData& data) override {
    // The data pointer is read as an accent policy; its four fields and the record size go into
    // the entry, so on and off differ only in these fields.
    const auto& policy = *static_cast<const win32::AccentPolicy*>(data.data);
    note("SetWindowCompositionAttribute " + hex(reinterpret_cast<std::uintptr_t>(function)) + " " +
         hex(reinterpret_cast<std::uintptr_t>(hwnd)) + " " + std::to_string(data.attribute) + " {" +
         std::to_string(policy.accent_state) + " " + std::to_string(policy.accent_flags) + " " +
         hex(policy.gradient_color) + " " + std::to_string(policy.animation_id) + "} size " +
         std::to_string(data.size));
    return false;  // the answer changes nothing
  }

  // Calls the backdrop must not make each write "unexpected" and their name, so a stray call shows
  // up as a journal mismatch.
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
  // Returns a value-initialised T, so null, zero or false.
  template <class T>
  T unexpected(const std::string& name) {
    note("unexpected " + name);
    return T{};
  }
};

// The entries every backdrop call may begin with: the version read, the user32 load and the
// function lookup.
const std::string RTL_GET_VERSION = "RtlGetVersion 284 zeroed";
const std::string LOAD = "LoadLibraryA user32.dll";
const std::string LOOKUP = "GetProcAddress 0x7700 SetWindowCompositionAttribute";

TEST(Win32Backdrop, TheBuildNumberChoosesTheCallAndTheOutcome) {
  struct Case {
    std::uint32_t build;
    bool on;
    std::vector<std::string> calls;  // after the version read
    bool vibrancy;
  };
  const std::string dwm_on = "DwmSetWindowAttribute 0x1010 38 3 size 4";
  const std::string dwm_off = "DwmSetWindowAttribute 0x1010 38 1 size 4";
  const std::string acrylic =
      "SetWindowCompositionAttribute 0x7710 0x1010 19 {4 0 0x1000000 0} size 16";
  const std::string cleared = "SetWindowCompositionAttribute 0x7710 0x1010 19 {0 2 0x0 0} size 16";
  // The table fixes the boundaries: from 22523 up the DWM attribute is used, from 17763 to 22522
  // the composition function, and below 17763 nothing is called and the answer is false; turning
  // off still makes the call but answers false.
  const std::vector<Case> cases = {
      {22621, true, {dwm_on}, true},
      {22523, true, {dwm_on}, true},
      {22522, true, {LOAD, LOOKUP, acrylic}, true},
      {19045, true, {LOAD, LOOKUP, acrylic}, true},
      {17763, true, {LOAD, LOOKUP, acrylic}, true},
      {17762, true, {}, false},
      {17134, true, {}, false},
      {22621, false, {dwm_off}, false},
      {22523, false, {dwm_off}, false},
      {22522, false, {LOAD, LOOKUP, cleared}, false},
      {17763, false, {LOAD, LOOKUP, cleared}, false},
      {17134, false, {}, false},
  };
  for (const Case& c : cases) {
    // A fresh recorder per case, so no journal carries over between builds.
    RecordingWin32 api;
    api.build = c.build;
    EXPECT_EQ(win32::set_backdrop(api, WIDGET, c.on), c.vibrancy) << c.build << " " << c.on;
    std::vector<std::string> expected = {RTL_GET_VERSION};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(api.journal, expected) << c.build << " " << c.on;
  }
}

// With no user32 the lookup is skipped, and with no function the apply is skipped, yet the answer
// is still the requested state: true for on, false for off.
TEST(Win32Backdrop, WithoutTheCompositionFunctionNothingIsCalledYetTheOutcomeStands) {
  RecordingWin32 no_library;
  no_library.build = 19045;
  no_library.has_user32 = false;
  EXPECT_TRUE(win32::set_backdrop(no_library, WIDGET, true));
  EXPECT_EQ(no_library.journal, (std::vector<std::string>{RTL_GET_VERSION, LOAD}));

  RecordingWin32 no_function;
  no_function.build = 19045;
  no_function.has_composition = false;
  EXPECT_TRUE(win32::set_backdrop(no_function, WIDGET, true));
  EXPECT_FALSE(win32::set_backdrop(no_function, WIDGET, false));
  // Each call repeats the load and the lookup; nothing is kept from the first call to the second.
  EXPECT_EQ(no_function.journal, (std::vector<std::string>{RTL_GET_VERSION, LOAD, LOOKUP,
                                                           RTL_GET_VERSION, LOAD, LOOKUP}));
}

// The build stays at the default 22621, yet a nonzero status alone makes the answer false with
// nothing called after the read.
TEST(Win32Backdrop, AFailedVersionReadCountsAsAnOldBuild) {
  RecordingWin32 api;
  api.version_status = -1;
  EXPECT_FALSE(win32::set_backdrop(api, WIDGET, true));
  EXPECT_EQ(api.journal, std::vector<std::string>{RTL_GET_VERSION});
}

}  // namespace
}  // namespace peloryn
