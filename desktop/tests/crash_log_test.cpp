/*
 * Tests crash_log_hook, which appends a record for each fatal error to crash.log under the app's
 * logs folder and then calls the previous fatal hook. The fixture builds hooks with a fixed clock
 * and a previous hook that logs each message, and reads the log back byte for byte. Death tests
 * install the hook in a child process through shell::set_fatal_hook, chained to the hook from
 * take_fatal_hook. They then check the file left behind.
 */
#include "app/crash_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include "process_env.h"
#include "temp_folder.h"

namespace peloryn {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

class CrashLog : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path();
    // The hook is given this path. The tests check that it recreates this folder and those above
    // it when they are deleted.
    logs = root / "com.peloryn.desktop" / "logs";
  }

  std::string log_text() const {
    std::ifstream in(logs / "crash.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A hook on a fixed clock whose previous hook counts its calls.
  shell::FatalHook hook_at(system_clock::time_point when) {
    // Version 0.1.7 and the previous hook are fixed here; only the clock varies from test to test.
    return crash_log_hook(
        logs, "0.1.7",
        [this](const shell::FatalInfo& info) {
          previous_calls.push_back(info.message.value_or("<none>"));
        },
        [when] { return when; });
  }

  static system_clock::time_point at_ms(long long ms) {
    return system_clock::time_point(std::chrono::milliseconds(ms));
  }

  testing::TempFolder folder;
  fs::path root;
  fs::path logs;
  std::vector<std::string> previous_calls;
  // One fixed source position in this file serves as the failing location in every record.
  const std::source_location where = std::source_location::current();
};

TEST_F(CrashLog, RecordFormatByteForByte) {
  // 1'700'000'000'999 ms becomes 1700000000: seconds are whole, with the milliseconds dropped.
  hook_at(at_ms(1'700'000'000'999))(shell::FatalInfo{"widget window", where});
  const std::string position = std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                               ":" + std::to_string(where.column());
  EXPECT_EQ(log_text(),
            "[1700000000] Peloryn 0.1.7: panicked at " + position + ":\nwidget window\n");
  EXPECT_EQ(previous_calls, std::vector<std::string>({"widget window"}));
}

TEST_F(CrashLog, RecordsAreAppendedAfterWhatTheLogHolds) {
  fs::create_directories(logs);
  // This existing line is kept as it is, and both new records follow it in call order.
  std::ofstream(logs / "crash.log", std::ios::binary) << "[1] Peloryn 0.1.6: old\n";
  const auto hook = hook_at(at_ms(2'000));
  hook(shell::FatalInfo{"first", where});
  hook(shell::FatalInfo{"second", where});
  const std::string text = log_text();
  EXPECT_EQ(text.rfind("[1] Peloryn 0.1.6: old\n[2] Peloryn 0.1.7: panicked at ", 0), 0u) << text;
  EXPECT_NE(text.find(":\nfirst\n[2] Peloryn 0.1.7: panicked at "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(":\nsecond\n")) << text;
}

TEST_F(CrashLog, ADeletedLogsFolderIsMadeAgain) {
  const auto hook = hook_at(at_ms(5'000));
  hook(shell::FatalInfo{"one", where});
  fs::remove_all(root / "com.peloryn.desktop");
  hook(shell::FatalInfo{"two", where});
  const std::string text = log_text();
  EXPECT_EQ(text.rfind("[5] Peloryn 0.1.7: ", 0), 0u);
  // The record's own text: the log also holds this file's path, which may
  // contain any word.
  EXPECT_EQ(text.find(":\none\n"), std::string::npos);
  EXPECT_NE(text.find(":\ntwo\n"), std::string::npos);
}

TEST_F(CrashLog, ALogThatCannotBeOpenedCostsOnlyTheRecord) {
  // With a folder where the file belongs, the write fails and nothing lands in that folder, yet
  // the previous hook still runs.
  fs::create_directories(logs / "crash.log");  // a folder where the file belongs
  hook_at(at_ms(5'000))(shell::FatalInfo{"lost", where});
  EXPECT_TRUE(fs::is_directory(logs / "crash.log"));
  EXPECT_TRUE(fs::is_empty(logs / "crash.log"));
  EXPECT_EQ(previous_calls, std::vector<std::string>({"lost"}));
}

// Without a message, the record ends after the position, with no colon and no second line.
TEST_F(CrashLog, AnErrorWithoutMessageGivesOneLine) {
  hook_at(at_ms(5'000))(shell::FatalInfo{std::nullopt, where});
  const std::string text = log_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(R"(\[5\] Peloryn 0\.1\.7: panicked at .*crash_log_test\.cpp:[0-9]+:[0-9]+\n)")))
      << text;
  EXPECT_EQ(previous_calls, std::vector<std::string>({"<none>"}));
}

// Records use whole seconds since the epoch. 1'999 ms gives [1], and any time before the epoch,
// even a day earlier, gives [0].
TEST_F(CrashLog, SecondsAreWholeAndNeverBelowZero) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {-86'400'000, "[0]"}, {-500, "[0]"}, {0, "[0]"}, {1'999, "[1]"}, {60'000, "[60]"}};
  for (const auto& [ms, prefix] : cases) {
    // Each case starts from an absent logs folder, so the prefix checked is that of its own
    // record.
    fs::remove_all(logs);
    hook_at(at_ms(ms))(shell::FatalInfo{"x", where});
    EXPECT_EQ(log_text().rfind(prefix + " Peloryn 0.1.7: ", 0), 0u) << ms << ": " << log_text();
  }
}

using CrashLogDeathTest = CrashLog;

// The real clock is used here, so the number in brackets only has to lie within a minute of now.
TEST_F(CrashLogDeathTest, AFatalErrorWritesTheRecordThenThePreviousHookThenEnds) {
  // The child aborts after the previous hook writes to stderr. The log it wrote stays in the temp
  // folder for the parent to read.
  EXPECT_EXIT(
      {
        shell::set_fatal_hook(crash_log_hook(logs, "0.1.7", shell::take_fatal_hook()));
        shell::fatal("Failed to setup app: error encountered during setup hook: app icon");
      },
      ::peloryn::testing::aborted(),
      ::peloryn::testing::stderr_matches(
          "panicked at .*crash_log_test\\.cpp:[0-9]+:[0-9]+:\nFailed to setup app: error "
          "encountered during setup hook: app icon\n"));
  const std::string text = log_text();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      text, match,
      std::regex(R"(\[([0-9]+)\] Peloryn 0\.1\.7: panicked at .*crash_log_test\.cpp:[0-9]+:[0-9]+:
Failed to setup app: error encountered during setup hook: app icon
)"))) << text;
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch())
          .count();
  EXPECT_NEAR(std::stoll(match[1]), now, 60);
}

// route_uncaught_exceptions sends an exception that escapes any thread through the fatal hook,
// with its text prefixed by "uncaught exception: ".
TEST_F(CrashLogDeathTest, AnUncaughtExceptionOnAnyThreadIsRecorded) {
  EXPECT_EXIT(
      {
        shell::route_uncaught_exceptions();
        shell::set_fatal_hook(crash_log_hook(logs, "0.1.7", shell::take_fatal_hook()));
        std::thread([] { throw std::runtime_error("scheduler broke"); }).join();
      },
      ::peloryn::testing::aborted(), ::peloryn::testing::stderr_matches("scheduler broke"));
  EXPECT_NE(log_text().find(":\nuncaught exception: scheduler broke\n"), std::string::npos)
      << log_text();
}

}  // namespace
}  // namespace peloryn
