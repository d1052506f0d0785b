// A second launch in the same logon hands its command line and working
// folder to the running instance and ends with 0.

#include <gtest/gtest.h>

#include "desktop/process.h"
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
