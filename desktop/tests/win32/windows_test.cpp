// What the program gets from Windows itself, checked in a real Windows
// environment (wine's prefix in the test stage): the identifier's folders in
// the user's AppData and the crash log there, the default window icon from
// this program file's own resources, and the build number.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/crash_log.h"
#include "config/app_config.h"
#include "config/asset_table.h"
#include "peloryn/shell/fatal.h"
#include "peloryn/shell/platform.h"
#include "process_env.h"
#include "system_state.h"
#include "temp_folder.h"

namespace peloryn {
namespace {

namespace fs = std::filesystem;

fs::path env_path(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? fs::path() : fs::path(value);
}

TEST(WindowsFolders, AreTheIdentifiersFoldersInTheUsersRoamingAndLocalAppData) {
  const fs::path roaming = env_path("APPDATA");
  const fs::path local = env_path("LOCALAPPDATA");
  ASSERT_FALSE(roaming.empty());
  ASSERT_FALSE(local.empty());
  const auto paths = shell::user_app_paths(IDENTIFIER);
  ASSERT_TRUE(paths.config_dir && paths.local_data_dir && paths.log_dir);
  EXPECT_EQ(*paths.config_dir, roaming / IDENTIFIER);
  EXPECT_EQ(*paths.local_data_dir, local / IDENTIFIER);
  EXPECT_EQ(*paths.log_dir, local / IDENTIFIER / "logs");
  EXPECT_EQ(paths.config_dir->parent_path().filename(), "Roaming");
  EXPECT_EQ(paths.local_data_dir->parent_path().filename(), "Local");
  EXPECT_EQ(paths.local_data_dir->parent_path().parent_path().filename(), "AppData");
}

using WindowsCrashLogDeathTest = ::testing::Test;

TEST_F(WindowsCrashLogDeathTest, TheRecordLandsInTheLocalLogsFolder) {
  const auto log_dir = shell::user_app_paths(IDENTIFIER).log_dir;
  ASSERT_TRUE(log_dir);
  const fs::path log = *log_dir / "crash.log";
  std::error_code ignored;
  fs::remove(log, ignored);
  EXPECT_EXIT(
      {
        shell::set_fatal_hook(crash_log_hook(*log_dir, std::string(VERSION), nullptr));
        shell::fatal("the Windows crash log");
      },
      testing::aborted(), ::testing::_);
  EXPECT_THAT(
      testing::read_text(log),
      testing::stderr_matches("^\\[[0-9]+\\] Peloryn 0\\.1\\.7: panicked at .*windows_test\\.cpp"
                              ":[0-9]+:[0-9]+:\nthe Windows crash log\n$"));
}

TEST(WindowsIcon, IsTheProgramFilesOwn32PixelImageAsRgba) {
  const auto icon = shell::win32::module_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  // The 32-pixel image of icon.ico and icons/32x32.png are the same pixels.
  const EmbeddedIcon png = embedded_window_icon();
  ASSERT_EQ(png.width, 32u);
  ASSERT_EQ(icon->rgba.size(), png.rgba.size());
  EXPECT_TRUE(std::equal(icon->rgba.begin(), icon->rgba.end(), png.rgba.begin()));
}

TEST(WindowsVersion, TheBuildNumberIsWindows10s) {
  // The stage's prefix is set to Windows 10 (build 18362 under wine).
  EXPECT_GE(shell::win32::windows_build_number(), 10240u);
}

TEST(WindowsQuietState, IsOneOfTheKnownStates) {
  shell::win32::Win32SystemState state;
  const auto quiet = state.user_notification_state();
  ASSERT_TRUE(quiet) << quiet.error();
  const int value = static_cast<int>(quiet.value());
  EXPECT_GE(value, 1);
  EXPECT_LE(value, 7);
}

}  // namespace
}  // namespace peloryn
