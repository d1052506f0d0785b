// A second launch in the same logon hands its command line and working
// folder to the running instance and ends with 0.

#include <gtest/gtest.h>

#include "desktop/process.h"
#include "desktop/text.h"
#include "harness.h"

namespace peloryn::shell::win32::test {
namespace {

TEST(SingleInstance, SecondLaunchHandsOverAndEndsWithZero) {
  (void)app();  // the first instance
  observed() = {};
  const int code = run_helper({"second", IDENTIFIER, "--autostart", "two words"});
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(pump_until([] { return !observed().handover_args.empty(); }));
  EXPECT_TRUE(observed().handover_on_main_thread);
  const auto& args = observed().handover_args.front();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_NE(args[0].find("win32_desktop_helper"), std::string::npos);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"second", IDENTIFIER, "--autostart", "two words"}));
  // The helper starts in the test's own working folder.
  EXPECT_EQ(observed().handover_cwds.front(), working_directory());
}

// Two launches at the same instant: the second hands over while the first
// holds the name but has not run its setup step, which makes what the
// program's callback reads. The hand-over is answered at once and served
// once the setup step has run.
TEST(SingleInstance, AHandOverBeforeTheSetupStepIsServedOnceItHasRun) {
  (void)app();
  const std::string name = "com.peloryn.desktop.late";
  const std::wstring go = L"Local\\com.peloryn.desktop.late.go";
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, go.c_str());
  ASSERT_NE(event, nullptr);
  HANDLE late = start_helper({"late", name, narrow(go)});
  ASSERT_NE(late, nullptr);
  // It holds the name: its mutex and its window exist.
  const bool holds = pump_until([&] {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, widen("Local\\" + name).c_str());
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return FindWindowExW(HWND_MESSAGE, nullptr, L"PelorynInstance", widen(name).c_str()) != nullptr;
  });
  if (holds) {
    EXPECT_EQ(run_helper({"second", name}), 0) << "answered before the setup step";
  }
  SetEvent(event);
  EXPECT_EQ(wait_helper(late), 0) << "0: served once, after the setup step";
  CloseHandle(event);
  ASSERT_TRUE(holds);
}

TEST(SingleInstance, AnotherIdentifierIsAnotherInstance) {
  (void)app();
  observed() = {};
  // No instance of that name runs: the helper becomes the first and says so.
  EXPECT_EQ(run_helper({"second", "com.peloryn.desktop.other"}), 3);
  pump();
  EXPECT_TRUE(observed().handover_args.empty());
}

}  // namespace
}  // namespace peloryn::shell::win32::test
