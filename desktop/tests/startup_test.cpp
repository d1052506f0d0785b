/*
 * Checks the start-up path of the program on the headless backend. register_app must make seven
 * named registrations in a fixed order. build_on_large_stack must build the context on a separate
 * thread with an 8 MiB stack, and start_program must run the loop and return its exit code. A
 * failed build and a stack thread that cannot start both abort with set messages. The SecondLaunch
 * fixtures cover the single-instance callback: it queues an open of the settings window with an
 * empty section on the main thread, and this open waits until the setup step has managed an
 * AppState.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "app_state/app_state.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/headless.h"
#include "process_env.h"

namespace peloryn {
namespace {

using shell::HeadlessApp;
using shell::HeadlessBackend;

// Minimal context: one hidden window labelled "widget" on index.html, plus the identifier and
// version that the tests read back.
shell::AppContext small_context() {
  shell::AppContext context;
  context.identifier = "com.peloryn.desktop";
  context.version = "0.1.7";
  shell::WindowDefinition widget;
  widget.label = "widget";
  widget.page = "index.html";
  widget.visible = false;
  context.windows = {widget};
  return context;
}

// A command handler that returns false for every call; no test here issues a command.
bool no_commands(shell::App&, shell::CommandCall&) { return false; }

TEST(Startup, MakesTheSevenRegistrationsInOrder) {
  auto backend = std::make_unique<HeadlessBackend>();
  // The raw pointer is kept before the backend is moved into the builder, so the built HeadlessApp
  // can still be inspected.
  HeadlessBackend* raw = backend.get();
  shell::Builder builder(std::move(backend));
  register_app(builder, no_commands, [](shell::App&) { return Status{}; });
  EXPECT_EQ(builder.registration_order(),
            std::vector<std::string>({"single-instance", "notifications", "autostart", "opener",
                                      "process", "commands", "setup"}));
  auto app = builder.build(small_context());
  ASSERT_TRUE(app.ok());
  const shell::Registrations& made = raw->last_app()->registrations();
  // Start-at-login launches receive the single argument "--autostart".
  EXPECT_EQ(made.autostart_args, std::vector<std::string>({"--autostart"}));
  EXPECT_TRUE(made.on_second_instance);
  EXPECT_TRUE(made.commands);
  EXPECT_TRUE(made.setup);
}

TEST(Startup, TheConfigurationIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::thread::id builder_thread;
  std::size_t stack = 0;
  const auto context = build_on_large_stack([&] {
    builder_thread = std::this_thread::get_id();
    pthread_attr_t attributes;
    // The stack size is read from inside the callable; if the query fails, stack stays 0 and the
    // size check fails.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    return small_context();
  });
  EXPECT_NE(builder_thread, std::this_thread::get_id());
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(context.version, "0.1.7");
}

TEST(Startup, RunsTheLoopWithTheGivenPartsAndAnswersItsExitCode) {
  std::vector<std::string> seen;
  const int code = start_program(
      std::make_unique<HeadlessBackend>(), no_commands,
      [&](shell::App& app) {
        seen.push_back(app.version());
        seen.push_back(app.window("widget") ? "widget" : "no widget");
        // The exit is asked for from a task through run_on_main_thread, and the loop then returns
        // 3 from start_program.
        app.tasks().spawn([&app] { app.run_on_main_thread([&app] { app.exit(3); }); });
        return Status{};
      },
      small_context);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(seen, std::vector<std::string>({"0.1.7", "widget"}));
}

TEST(StartupDeathTest, AnApplicationThatCannotBeBuiltIsUnrecoverable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto backend = std::make_unique<HeadlessBackend>();
  // fail_build makes build fail with "no display", which must appear in the abort message.
  backend->fail_build("no display");
  EXPECT_EXIT(start_program(std::move(backend), no_commands, nullptr, small_context),
              ::peloryn::testing::aborted(),
              "panicked at .*:\nerror while running Peloryn: no display\n");
}

// The first field of /proc/self/statm is the program's total size in pages; multiplying by the
// page size gives bytes.
long long address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// Leaves too little address space for an 8 MiB stack, then starts the build.
void build_without_room() {
  // The cap is current use plus 2 MiB, so an 8 MiB stack cannot be mapped. For example, 100 MiB in
  // use gives a cap of 102 MiB.
  const auto limit = static_cast<rlim_t>(address_space_in_use() + 2 * 1024 * 1024);
  const rlimit cap{limit, limit};
  // Soft and hard limits are both set, inside the death-test child, so that only that process is
  // capped.
  setrlimit(RLIMIT_AS, &cap);
  (void)build_on_large_stack(small_context);
}

TEST(StartupDeathTest, AConfigurationThreadThatCannotStartIsUnrecoverable) {
  EXPECT_EXIT(build_without_room(), ::peloryn::testing::aborted(),
              ":\nunable to create thread with 8MiB stack\n");
}

// A second launch through the registered callback, with the settings shared.
class SecondLaunch : public ::testing::Test {
 protected:
  // The setup callback manages an AppState, as the program's own setup step does, so the
  // second-launch callback finds the settings.
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* raw = backend.get();
    shell::Builder builder(std::move(backend));
    register_app(builder, no_commands, [](shell::App& started) {
      started.manage(std::make_shared<AppState>(default_settings()));
      return Status{};
    });
    auto built = builder.build(small_context());
    ASSERT_TRUE(built.ok());
    app = std::move(built).value();
    headless = raw->last_app();
    // A subclass can delay start, so the setup callback has not yet run when a second launch
    // arrives.
    if (!starts_late()) headless->start();
  }
  virtual bool starts_late() const { return false; }

  std::unique_ptr<shell::App> app;
  HeadlessApp* headless = nullptr;
};

TEST_F(SecondLaunch, OpensTheSettingsWindowOnNoSectionWhateverTheArguments) {
  headless->clear_records();
  headless->simulate_second_launch({"--autostart", "--city=x"}, "/elsewhere");
  EXPECT_EQ(app->window("setup"), nullptr);  // on the main thread's queue
  headless->run_until_idle();
  const auto setup = headless->headless_window("setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->definition().page, "setup.html");
  EXPECT_TRUE(setup->visible());
  EXPECT_TRUE(headless->emitted_events().empty());
  EXPECT_FALSE(headless->headless_window("widget")->visible());
  // No window was open, so nothing is emitted: the journal holds only the second launch and the
  // window creation.
  EXPECT_EQ(headless->journal(),
            std::vector<std::string>({"second launch", "create_window setup"}));
}

TEST_F(SecondLaunch, BringsAnOpenSettingsWindowForwardAfterTellingItTheEmptySection) {
  // The window is made directly with page "#city", so that a later open can be seen to reuse it.
  ASSERT_TRUE(app->create_window([] {
                   shell::WindowDefinition setup;
                   setup.label = "setup";
                   setup.page = "setup.html#city";
                   return setup;
                 }())
                  .ok());
  const auto setup = headless->headless_window("setup");
  setup->set_minimized(true);
  headless->clear_records();

  headless->simulate_second_launch({}, "");
  headless->run_until_idle();

  EXPECT_EQ(
      headless->journal(),
      std::vector<std::string>({"second launch", "emit * focus-section", "window setup unminimize",
                                "window setup show", "window setup set_focus"}));
  ASSERT_EQ(headless->emitted_events().size(), 1u);
  EXPECT_EQ(headless->emitted_events()[0].payload, nlohmann::json(""));
  EXPECT_FALSE(setup->minimized());
  EXPECT_TRUE(setup->focused());
  // Bringing the window forward leaves its page as it was made.
  EXPECT_EQ(setup->definition().page, "setup.html#city");
}

// Two launches at the same instant: the second hands over while the first
// holds the name but has not yet made its AppState (the setup step), which
// the callback reads.
class SecondLaunchBeforeSetup : public SecondLaunch {
 protected:
  bool starts_late() const override { return true; }
};

TEST_F(SecondLaunchBeforeSetup, OpensTheSettingsWindowOnceTheSetupStepHasRun) {
  headless->simulate_second_launch({}, "");
  headless->run_until_idle();
  // Before start there is no AppState, so the queued open has not made a window.
  EXPECT_EQ(app->state<AppState>(), nullptr);
  EXPECT_EQ(app->window("setup"), nullptr);
  headless->start();
  const auto setup = headless->headless_window("setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(setup->visible());
  const auto journal = headless->journal();
  // After start, the window is made exactly once: the open queued earlier is neither lost nor
  // repeated.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "create_window setup"), 1);
}

}  // namespace
}  // namespace peloryn
