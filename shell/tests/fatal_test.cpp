/*
 * Tests the fatal-error path: the text of FatalInfo::description, the default hook writing it to
 * the standard error stream and aborting, installing, taking and chaining hooks, no unwinding,
 * uncaught exceptions sent to the same hook, and a fatal error raised inside a hook. Each death
 * test runs its body in a child process, so a hook installed there does not affect the other
 * tests.
 */
#include "peloryn/shell/fatal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include "process_env.h"

namespace peloryn::shell {
namespace {

TEST(FatalInfo, DescriptionCarriesThePositionAndTheMessageOnItsOwnLine) {
  // The expected position is built from the same source location given to FatalInfo, so file, line
  // and column match exactly.
  const auto here = std::source_location::current();
  const std::string position = std::string(here.file_name()) + ":" + std::to_string(here.line()) +
                               ":" + std::to_string(here.column());
  EXPECT_EQ((FatalInfo{"widget window", here}).description(),
            "panicked at " + position + ":\nwidget window");
  // Without a message there is no colon; with an empty message the colon and newline stay and
  // nothing follows.
  EXPECT_EQ((FatalInfo{std::nullopt, here}).description(), "panicked at " + position);
  EXPECT_EQ((FatalInfo{"", here}).description(), "panicked at " + position + ":\n");
}

using FatalDeathTest = ::testing::Test;

TEST_F(FatalDeathTest, DefaultHookWritesTheDescriptionToStderrAndAborts) {
  // The pattern fixes the format: file, line and column, then the message on its own line, ending
  // with a newline.
  EXPECT_EXIT(fatal("widget window"), ::peloryn::testing::aborted(),
              ::peloryn::testing::stderr_matches(
                  "panicked at .*fatal_test\\.cpp:[0-9]+:[0-9]+:\nwidget window\n"));
}

TEST_F(FatalDeathTest, TheInstalledHookRunsInsteadOfTheDefault) {
  EXPECT_EXIT(
      {
        set_fatal_hook([](const FatalInfo& info) {
          std::fprintf(stderr, "hook saw [%s]\n", info.message.value_or("none").c_str());
        });
        fatal_without_message();
      },
      ::peloryn::testing::aborted(), ::peloryn::testing::stderr_matches("hook saw \\[none\\]"));
}

TEST_F(FatalDeathTest, TakenHookIsTheOneInForceAndCanBeChained) {
  EXPECT_EXIT(
      {
        set_fatal_hook([](const FatalInfo&) { std::fputs("first\n", stderr); });
        FatalHook previous = take_fatal_hook();
        set_fatal_hook([previous](const FatalInfo& info) {
          std::fputs("second\n", stderr);
          previous(info);
        });
        fatal("x");
      },
      ::peloryn::testing::aborted(), ::peloryn::testing::stderr_matches("second\nfirst\n"));
}

TEST_F(FatalDeathTest, TakingTheHookLeavesTheDefaultInForce) {
  EXPECT_EXIT(
      {
        set_fatal_hook([](const FatalInfo&) { std::fputs("custom\n", stderr); });
        (void)take_fatal_hook();
        fatal("back to default");
      },
      ::peloryn::testing::aborted(),
      ::peloryn::testing::stderr_matches("^panicked at .*\nback to default\n$"));
}

// Noisy's destructor would print "unwound"; the anchored pattern shows it never ran.
TEST_F(FatalDeathTest, NothingUnwinds) {
  struct Noisy {
    ~Noisy() { std::fputs("unwound\n", stderr); }
  };
  EXPECT_EXIT(
      {
        Noisy noisy;
        fatal("stop");
      },
      ::peloryn::testing::aborted(),
      ::peloryn::testing::stderr_matches("^panicked at [^\n]*\nstop\n$"));
}

TEST_F(FatalDeathTest, UncaughtExceptionsTakeTheSamePath) {
  EXPECT_EXIT(
      {
        route_uncaught_exceptions();
        set_fatal_hook([](const FatalInfo& info) {
          std::fprintf(stderr, "hook: %s\n", info.message.value_or("").c_str());
        });
        std::thread([] { throw std::runtime_error("bad state"); }).join();
      },
      ::peloryn::testing::aborted(),
      ::peloryn::testing::stderr_matches("hook: uncaught exception: bad state"));
}

TEST_F(FatalDeathTest, AFatalErrorInsideTheHookEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        set_fatal_hook([](const FatalInfo&) {
          std::fputs("in hook\n", stderr);
          // The nested fatal ends the process at once: the pattern allows only "in hook", with no
          // default description after it.
          fatal("again");
        });
        fatal("first");
      },
      ::peloryn::testing::aborted(), ::peloryn::testing::stderr_matches("^in hook\n$"));
}

}  // namespace
}  // namespace peloryn::shell
