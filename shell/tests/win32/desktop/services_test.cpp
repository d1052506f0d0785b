// Start at login, the URL opener and its scope, the quiet state, and the
// page bridge's shell operations.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/process.h"
#include "desktop/run_key.h"
#include "desktop/text.h"
#include "harness.h"

#include <shellapi.h>

namespace peloryn::shell::win32::test {
namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Reads the "Peloryn" value of the current user's Run key; nullopt when it is absent or cannot be
// read as a string. size is in bytes, as RegGetValueW expects.
std::optional<std::wstring> run_value() {
  wchar_t data[1024] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, L"Peloryn", RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

TEST(Autostart, RunValueIsWrittenAndRemoved) {
  Autostart& autostart = app().autostart();
  // Disabling first gives a known start whatever an earlier run left behind.
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(run_value().has_value());
  EXPECT_EQ(autostart.is_enabled().value(), false);

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  // The quoted executable path is followed by the argument given to .autostart in the harness.
  EXPECT_EQ(run_value(), L"\"" + own_executable().wstring() + L"\" --autostart");

  ASSERT_TRUE(autostart.disable());
  EXPECT_EQ(autostart.is_enabled().value(), false);
  EXPECT_FALSE(run_value().has_value());
  // Removing what is not there is no failure.
  EXPECT_TRUE(autostart.disable());
}

// Quotes are added only for spaces or an empty argument; inner quotes get a backslash; a trailing
// backslash is doubled before the closing quote, while "a\b" keeps its single backslash.
TEST(Autostart, CommandLinesFollowTheSystemsSplittingRules) {
  const struct {
    std::vector<std::wstring> args;
    std::wstring line;
  } cases[] = {
      {{L"--autostart"}, L"--autostart"},
      {{L"two words"}, L"\"two words\""},
      {{L""}, L"\"\""},
      {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
      {{L"C:\\Program Files\\"}, L"\"C:\\Program Files\\\\\""},
      {{L"a\\b", L"c"}, L"a\\b c"},
  };
  for (const auto& row : cases) {
    const std::wstring line = command_line_of(row.args);
    EXPECT_EQ(line, row.line);
    // And the system splits it back into the same arguments.
    int count = 0;
    // A leading program token is added because the first token is split by its own rules; split +
    // 1 skips it, and the array is freed with LocalFree as CommandLineToArgvW requires.
    LPWSTR* split = CommandLineToArgvW((L"program " + line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::wstring> back(split + 1, split + count);
    LocalFree(split);
    EXPECT_EQ(back, row.args) << narrow(line);
  }
}

// What the recording browser was given, one address a line.
std::vector<std::string> opened() {
  // With the variable unset the stream fails to open and the list is empty.
  std::ifstream file(environment("PELORYN_TEST_OPENED_LOG"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(Opener, WebAddressGoesToTheBrowserAndNothingElseDoes) {
  ASSERT_FALSE(environment("PELORYN_TEST_OPENED_LOG").empty()) << "run under run-tests.sh";
  const std::size_t before = opened().size();
  ASSERT_TRUE(app().opener().open_url("https://allowed.invalid/city?id=7&lang=en"));
  // The browser writes its log on its own time, so the count is polled while pumping.
  ASSERT_TRUE(pump_until([&] { return opened().size() > before; }));
  EXPECT_EQ(opened().back(), "https://allowed.invalid/city?id=7&lang=en");
  // A file URL, a bare path and a script scheme must each be refused.
  for (const char* refused : {"file:///C:/windows/system32/calc.exe", "C:\\windows\\notepad.exe",
                              "javascript:alert(1)"}) {
    EXPECT_FALSE(app().opener().open_url(refused)) << refused;
  }
}

// A page's call through the bridge, answered as the page would see it.
nlohmann::json page_call(WebWindow& window, const nlohmann::json& message) {
  // The result arrives through the callback, possibly only after the message loop has run, so the
  // answer is waited for below; an empty JSON comes back on timeout.
  std::optional<nlohmann::json> answer;
  wv2::ChannelCall call{window.label(), message["command"].get<std::string>(),
                        message.value("args", nlohmann::json::object())};
  app().page_call(window, std::move(call), [&answer](Result<nlohmann::json> result) {
    answer = result.ok() ? nlohmann::json{{"ok", true}, {"value", result.value()}}
                         : nlohmann::json{{"ok", false}, {"error", result.error()}};
  });
  EXPECT_TRUE(pump_until([&] { return answer.has_value(); }));
  return answer ? *answer : nlohmann::json();
}

TEST(PageBridge, OpenUrlIsCheckedAgainstTheScopeFirst) {
  auto created = app().create_window(widget_definition("widget-bridge"));
  ASSERT_TRUE(created.ok());
  auto window = app().web_window("widget-bridge");
  const std::size_t before = opened().size();
  // The address fails the prefix check of may_open_url in the harness.
  const auto refused = page_call(
      *window, {{"command", "opener:open_url"}, {"args", {{"url", "https://elsewhere.invalid/"}}}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["error"].get<std::string>().find("not allowed"), std::string::npos);
  const auto allowed = page_call(
      *window, {{"command", "opener:open_url"}, {"args", {{"url", "https://allowed.invalid/ok"}}}});
  EXPECT_EQ(allowed["ok"], true);
  ASSERT_TRUE(pump_until([&] { return opened().size() > before; }));
  EXPECT_EQ(opened().back(), "https://allowed.invalid/ok");
  // Exactly one new line: the refused call never reached the browser.
  EXPECT_EQ(opened().size(), before + 1);
  (void)window->close();
}

TEST(PageBridge, ShellOperationsFollowTheCapabilityAndTheRegistrations) {
  auto made = app().create_window(settings_definition("setup-bridge"));
  ASSERT_TRUE(made.ok());
  auto setup = app().web_window("setup-bridge");
  // The test's capability grants "setup" nothing but the opener.
  const auto denied = page_call(*setup, {{"command", "autostart:is_enabled"}});
  EXPECT_EQ(denied["ok"], false);
  EXPECT_NE(denied["error"].get<std::string>().find("not allowed on window `setup-bridge`"),
            std::string::npos);
  const auto unknown = page_call(*setup, {{"command", "window:fly"}});
  EXPECT_EQ(unknown["ok"], false);
  // A message that is no call never gets here: the page channel answers it
  // (the web views' bridge tests).
  // A command of the program that nobody took.
  const auto not_found = page_call(*setup, {{"command", "app_info"}});
  EXPECT_EQ(not_found["ok"], false);
  (void)setup->close();
}

TEST(QuietState, ComesFromTheShell) {
  QUERY_USER_NOTIFICATION_STATE expected{};
  // The shell's own answer is the expected value; both sides are compared as integers because the
  // two enum types differ.
  ASSERT_EQ(SHQueryUserNotificationState(&expected), S_OK);
  const auto state = app().system_state().user_notification_state();
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(static_cast<int>(state.value()), static_cast<int>(expected));
}

TEST(Paths, AreTheIdentifiersKnownFolders) {
  const AppPaths& paths = app().paths();
  // All three optional folders must be set; the config folder is the identifier under Roaming,
  // local data sits under Local, and logs is a subfolder of local data.
  ASSERT_TRUE(paths.config_dir && paths.local_data_dir && paths.log_dir);
  EXPECT_EQ(paths.config_dir->filename(), "com.peloryn.desktop");
  EXPECT_EQ(paths.config_dir->parent_path().filename(), "Roaming");
  EXPECT_EQ(paths.local_data_dir->parent_path().filename(), "Local");
  EXPECT_EQ(*paths.log_dir, *paths.local_data_dir / "logs");
}

}  // namespace
}  // namespace peloryn::shell::win32::test
