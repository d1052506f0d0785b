/*
 * Tests the headless backend of App. Each test builds an App through the Builder with a
 * HeadlessBackend and a fixed context holding one hidden widget window. It then drives the app
 * through HeadlessApp's simulation hooks and reads back what was recorded. Work meant for the main
 * thread waits in a queue that pump, run_until_idle, start or run drain, so tests check state
 * before and after draining to pin down order. Failures are switched on per facility, per window
 * operation or per menu entry, and timed tasks follow a manual clock. The last test checks the XDG
 * folder rules under a changed environment.
 */
#include "peloryn/shell/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/fatal.h"
#include "process_env.h"

namespace peloryn::shell {
namespace {

using nlohmann::json;
using std::chrono::seconds;

WindowDefinition widget_definition() {
  // Hidden, so a test can see that start creates the window without showing it.
  WindowDefinition definition;
  definition.label = "widget";
  definition.page = "index.html";
  definition.inner_size = {320, 200};
  definition.visible = false;
  return definition;
}

AppContext test_context() {
  // Sets no assets, policy or permits. The widget window is the only configured window.
  AppContext context;
  context.identifier = "com.peloryn.desktop";
  context.version = "0.1.7";
  context.windows = {widget_definition()};
  return context;
}

Monitor monitor(std::string name, Rect area, double scale) {
  return Monitor{std::move(name), area, scale};
}

// A handler that answers "echo" on the main thread and "later" from a task.
bool test_commands(App& app, CommandCall& call) {
  if (call.name == "echo") {
    // Answers with the call's args, the calling window's label and whether it ran on the main
    // thread, so one value checks all three.
    call.responder->resolve(
        json{{"args", call.args}, {"label", call.window_label}, {"main", app.is_main_thread()}});
    return true;
  }
  if (call.name == "later") {
    // app is captured by reference and read from a pool thread, where is_main_thread is expected
    // to be false.
    app.tasks().spawn([responder = call.responder, &app] {
      responder->resolve(json{{"main", app.is_main_thread()}});
    });
    return true;
  }
  if (call.name == "slow") {
    app.tasks().spawn([responder = call.responder] {
      // The 20 ms pause makes the answer arrive after invoke has begun waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      responder->resolve("done");
    });
    return true;
  }
  if (call.name == "fails") {
    call.responder->reject("no city");
    return true;
  }
  // false marks the name as unhandled, which invoke reports as command_not_found_error for that
  // name.
  return false;
}

class Headless : public ::testing::Test {
 protected:
  // Keeps the HeadlessApp from the backend's last_app before handing the App back. Tests thus
  // drive one object through both the App interface and the headless hooks.
  std::unique_ptr<App> build(SetupHook setup = nullptr, HeadlessOptions options = {}) {
    auto backend = std::make_unique<HeadlessBackend>(std::move(options));
    // Taken before the backend is moved into the Builder, after which backend itself is no longer
    // used.
    HeadlessBackend* raw = backend.get();
    Builder builder(std::move(backend));
    builder
        .single_instance([this](App&, std::vector<std::string> args, std::string cwd) {
          // Each second launch is kept as an args and cwd pair, in arrival order.
          second_launches.push_back({std::move(args), std::move(cwd)});
        })
        .notifications()
        .autostart({"--autostart"})
        .opener()
        .process()
        .commands(test_commands)
        .setup(std::move(setup));
    auto built = builder.build(test_context());
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(built.ok());
    headless = raw->last_app();
    return std::move(built).value();
  }

  // Not owned. It points into the app that build returned.
  HeadlessApp* headless = nullptr;
  std::vector<std::pair<std::vector<std::string>, std::string>> second_launches;
};

TEST_F(Headless, StartCreatesTheConfiguredWindowsThenRunsTheSetupHookOnce) {
  int setups = 0;
  bool widget_existed = false;
  auto app = build([&](App& a) {
    ++setups;
    widget_existed = a.window("widget") != nullptr;
    return Status{};
  });
  // build alone runs no setup. Two start calls then run it exactly once, with the widget already
  // created.
  EXPECT_EQ(setups, 0);
  headless->start();
  headless->start();
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(widget_existed);
  EXPECT_FALSE(headless->headless_window("widget")->visible());
  // The started facilities follow the order of the builder chain, commands last.
  EXPECT_EQ(headless->started_facilities(),
            std::vector<std::string>({"single-instance", "notifications", "autostart", "opener",
                                      "process", "commands"}));
}

using HeadlessDeathTest = Headless;

TEST_F(HeadlessDeathTest, AFailingSetupHookIsFatal) {
  // The threadsafe style re-executes the test binary for the child instead of forking a process
  // whose worker threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the app's workers are running
  auto app = build([](App&) { return Status{Error{"tray menu"}}; });
  // The expected message is a fixed prefix followed by the hook's own error text.
  EXPECT_EXIT(headless->start(), ::peloryn::testing::aborted(),
              "Failed to setup app: error encountered during setup hook: tray menu");
}

TEST_F(Headless, PageCallsReachTheHandlerOnTheMainThread) {
  auto app = build();
  // The reply carries "setup" as label although only widget is configured, so the label is the
  // caller's, as given.
  const auto echo = headless->invoke("setup", "echo", {{"focus", "city"}});
  ASSERT_TRUE(echo.ok()) << echo.error();
  EXPECT_EQ(echo.value(),
            json({{"args", {{"focus", "city"}}}, {"label", "setup"}, {"main", true}}));

  const auto later = headless->invoke("widget", "later");
  ASSERT_TRUE(later.ok()) << later.error();
  // Answered from a task, hence main is false.
  EXPECT_EQ(later.value(), json({{"main", false}}));

  const auto failed = headless->invoke("widget", "fails");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no city");

  const auto unknown = headless->invoke("widget", "get_time");
  ASSERT_FALSE(unknown.ok());
  // Unknown names come back as an error whose text is built by command_not_found_error.
  EXPECT_EQ(unknown.error(), command_not_found_error("get_time"));
}

TEST_F(Headless, AnAnswerFromATaskEndsTheWaitAtOnce) {
  auto app = build();
  const auto start = std::chrono::steady_clock::now();
  // 120 s is only the upper bound. The check below shows invoke returns as soon as the 20 ms task
  // answers.
  const auto answer = headless->invoke("widget", "slow", json::object(), seconds(120));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), json("done"));
  // Far below the wait's own deadline, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(60));
}

TEST_F(Headless, PageCallsWaitForThePump) {
  auto app = build();
  // call_from_page only queues the call. pump runs the one queued item, the handler, and returns
  // the count 1.
  const auto call = headless->call_from_page("widget", "echo");
  EXPECT_FALSE(call->answered());
  EXPECT_EQ(headless->pump(), 1u);
  EXPECT_TRUE(call->answered());
}

TEST_F(Headless, MainThreadWorkRunsAtOnceOnItAndIsPostedFromOthers) {
  auto app = build();
  std::vector<std::string> order;
  // On the main thread the work runs inline. From another thread it is posted and waits for
  // run_until_idle.
  app->run_on_main_thread([&] { order.push_back("inline"); });
  EXPECT_EQ(order, std::vector<std::string>({"inline"}));
  std::thread([&] {
    EXPECT_FALSE(app->is_main_thread());
    app->run_on_main_thread([&] { order.push_back("posted"); });
  }).join();
  EXPECT_EQ(order.size(), 1u);
  headless->run_until_idle();
  EXPECT_EQ(order, std::vector<std::string>({"inline", "posted"}));

  // With the post facility failing, post_to_main_thread reports an error instead of queueing.
  headless->set_failure(HeadlessFacility::post_to_main_thread);
  EXPECT_FALSE(app->post_to_main_thread([] {}).ok());
}

TEST_F(Headless, RunProcessesTheQueueUntilExitFromAnyThread) {
  auto app = build([](App& a) {
    // The exit code travels from the setup hook to a pool task, then through the main-thread queue
    // to exit(7), and run returns it.
    a.tasks().spawn([&a] { a.run_on_main_thread([&a] { a.exit(7); }); });
    return Status{};
  });
  EXPECT_EQ(app->run(), 7);
  EXPECT_EQ(headless->exit_code(), 7);
}

TEST_F(Headless, ASecondProcessEndsWithZeroBeforeItsSetup) {
  bool setup_ran = false;
  auto app = build([&](App&) {
    setup_ran = true;
    return Status{};
  });
  // When another instance is running, run returns 0 before the setup hook and before any window is
  // created.
  headless->set_another_instance_running(true);
  EXPECT_EQ(app->run(), 0);
  EXPECT_FALSE(setup_ran);
  EXPECT_EQ(app->window("widget"), nullptr);
}

TEST_F(Headless, SecondLaunchCallsTheCallbackOnTheMainThreadQueue) {
  auto app = build();
  headless->start();
  // The callback is queued rather than called here, so it shows up only after run_until_idle.
  headless->simulate_second_launch({"--autostart"}, "/tmp");
  EXPECT_TRUE(second_launches.empty());
  headless->run_until_idle();
  ASSERT_EQ(second_launches.size(), 1u);
  EXPECT_EQ(second_launches[0].first, std::vector<std::string>({"--autostart"}));
  EXPECT_EQ(second_launches[0].second, "/tmp");
}

// A launch at the same instant as the first one hands over while the first
// has its name but has not run its setup step, which makes what the
// callback reads.
TEST_F(Headless, AHandOverBeforeTheSetupStepIsKeptAndServedOnceItHasRun) {
  std::vector<std::string> order;
  auto app = build([&](App&) {
    order.emplace_back("setup");
    return Status{};
  });
  // Before start, hand-overs are held, and draining the queue does not deliver them.
  headless->simulate_second_launch({"--one"}, "/a");
  headless->simulate_second_launch({"--two"}, "/b");
  headless->run_until_idle();
  EXPECT_TRUE(second_launches.empty()) << "served before the setup step";

  // start delivers both held hand-overs, in arrival order, after setup and before start returns.
  headless->start();
  order.emplace_back("started");
  ASSERT_EQ(second_launches.size(), 2u) << "kept until the setup step had run";
  EXPECT_EQ(order, std::vector<std::string>({"setup", "started"}));
  EXPECT_EQ(second_launches[0].first, std::vector<std::string>({"--one"}));
  EXPECT_EQ(second_launches[0].second, "/a");
  EXPECT_EQ(second_launches[1].first, std::vector<std::string>({"--two"}));

  // Served once: neither a later turn of the loop nor a second start
  // serves them again, and a later launch is served on its own.
  headless->start();
  headless->run_until_idle();
  EXPECT_EQ(second_launches.size(), 2u);
  headless->simulate_second_launch({"--three"}, "/c");
  headless->run_until_idle();
  ASSERT_EQ(second_launches.size(), 3u);
  EXPECT_EQ(second_launches[2].first, std::vector<std::string>({"--three"}));
}

TEST_F(Headless, AHandOverDuringTheSetupStepWaitsUntilItHasReturned) {
  // 99 only shows that the hook ran and overwrote the value.
  std::size_t seen_in_setup = 99;
  auto app = build([&](App&) {
    // A turn of the loop inside the setup step takes the hand-over in.
    headless->simulate_second_launch({"--during"}, "/d");
    headless->run_until_idle();
    seen_in_setup = second_launches.size();
    return Status{};
  });
  headless->start();
  // Inside setup even a drained queue delivers nothing. The hand-over comes once setup has
  // returned, still within start.
  EXPECT_EQ(seen_in_setup, 0u);
  ASSERT_EQ(second_launches.size(), 1u);
  EXPECT_EQ(second_launches[0].first, std::vector<std::string>({"--during"}));
}

TEST_F(Headless, WindowsMoveAndReportMovesOnTheMainThread) {
  HeadlessOptions options;
  // Monitor b starts at x 1920, so 2000,100 lies on it. current_monitor is then b with scale 1.5,
  // while primary stays a.
  options.monitors = {monitor("a", {0, 0, 1920, 1040}, 1.0),
                      monitor("b", {1920, 0, 2560, 1400}, 1.5)};
  auto app = build(nullptr, options);
  headless->start();
  auto widget = app->window("widget");
  std::vector<PhysicalPosition> moves;
  std::vector<bool> by_user;
  ASSERT_TRUE(widget
                  ->on_window_event([&](const WindowEvent& event) {
                    // Window events reach the handler only on the main thread.
                    EXPECT_TRUE(app->is_main_thread());
                    if (event.kind != WindowEvent::Kind::moved) return;
                    moves.push_back(event.position);
                    by_user.push_back(event.by_user);
                  })
                  .ok());

  ASSERT_TRUE(widget->set_outer_position({2000, 100}).ok());
  EXPECT_TRUE(moves.empty());  // delivered through the queue
  headless->run_until_idle();
  EXPECT_EQ(moves, std::vector<PhysicalPosition>({{2000, 100}}));
  EXPECT_EQ(widget->outer_position().value(), (PhysicalPosition{2000, 100}));
  EXPECT_EQ(widget->current_monitor().value()->name, "b");
  EXPECT_EQ(widget->scale_factor().value(), 1.5);
  EXPECT_EQ(widget->primary_monitor().value()->name, "a");

  // -500,-500 lies on neither monitor, so current_monitor succeeds with an empty optional.
  headless->headless_window("widget")->simulate_move({-500, -500});
  headless->run_until_idle();
  EXPECT_EQ(moves.size(), 2u);
  // The program's own move is marked as such; the user's is not.
  EXPECT_EQ(by_user, std::vector<bool>({false, true}));
  EXPECT_FALSE(widget->current_monitor().value().has_value());

  ASSERT_TRUE(widget->set_inner_size({300, 480}).ok());
  // The logical size is stored as given, not scaled by the monitor's 1.5.
  EXPECT_EQ(headless->headless_window("widget")->inner_size(), (LogicalSize{300, 480}));
}

TEST_F(Headless, WindowOperationsFailOnRequestAndLabelsAreUnique) {
  auto app = build();
  headless->start();
  auto widget = headless->headless_window("widget");
  // Failures are set per operation. A failed show leaves the window hidden, and passing false
  // clears the failure again.
  widget->set_failure(WindowOperation::show);
  widget->set_failure(WindowOperation::current_monitor);
  EXPECT_FALSE(widget->show().ok());
  EXPECT_FALSE(widget->visible());
  EXPECT_FALSE(widget->current_monitor().ok());
  widget->set_failure(WindowOperation::show, false);
  EXPECT_TRUE(widget->show().ok());
  EXPECT_TRUE(widget->visible());

  // A second window with the existing label is refused. With create_window failing, a new label is
  // refused too and leaves no window behind.
  EXPECT_FALSE(app->create_window(widget_definition()).ok());
  headless->set_failure(HeadlessFacility::create_window);
  WindowDefinition other = widget_definition();
  other.label = "setup";
  EXPECT_FALSE(app->create_window(other).ok());
  EXPECT_EQ(app->window("setup"), nullptr);
}

TEST_F(Headless, AClosedWindowFreesItsLabel) {
  auto app = build();
  headless->start();
  // Closing removes the window from lookup at once, so its label can be taken again.
  ASSERT_TRUE(app->window("widget")->close().ok());
  EXPECT_EQ(app->window("widget"), nullptr);
  EXPECT_TRUE(app->create_window(widget_definition()).ok());
}

TEST_F(Headless, EventsAreCheckedAndRecorded) {
  auto app = build();
  ASSERT_TRUE(app->emit("settings-changed", json{{"lang", "fr"}}).ok());
  ASSERT_TRUE(app->emit_to("widget", "play-sound", "chime").ok());
  // A name with a space is refused. Only the two successful emits are recorded, with no target for
  // emit and the label for emit_to.
  EXPECT_FALSE(app->emit("bad name", nullptr).ok());
  headless->set_failure(HeadlessFacility::emit);
  EXPECT_FALSE(app->emit_to("widget", "times-updated", nullptr).ok());

  const auto events = headless->emitted_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, std::nullopt);
  EXPECT_EQ(events[0].name, "settings-changed");
  EXPECT_EQ(events[0].payload, json({{"lang", "fr"}}));
  EXPECT_EQ(events[1].target, "widget");
  EXPECT_EQ(events[1].payload, json("chime"));
}

TEST_F(Headless, FacilitiesRecordRequestsAndFailOnRequest) {
  auto app = build();
  ASSERT_TRUE(app->notifications().show("Asr", "in 10 minutes").ok());
  ASSERT_TRUE(app->opener().open_url("http://127.0.0.1:47113/city").ok());
  EXPECT_FALSE(app->autostart().is_enabled().value());
  ASSERT_TRUE(app->autostart().enable().ok());
  EXPECT_TRUE(app->autostart().is_enabled().value());
  ASSERT_TRUE(app->autostart().disable().ok());

  // set_menu fails while no tray icon with that id exists, and succeeds after create_icon.
  EXPECT_FALSE(app->tray().set_menu("main", Menu{}).ok());  // no icon yet
  MenuEntry quit;
  quit.id = "quit";
  quit.label = "Quit";
  auto menu = app->tray().create_menu({quit});
  ASSERT_TRUE(menu.ok());
  TrayIconDefinition icon;
  icon.id = "main";
  icon.menu = menu.value();
  ASSERT_TRUE(app->tray().create_icon(icon).ok());
  EXPECT_TRUE(app->tray().has_icon("main"));
  ASSERT_TRUE(app->tray().set_menu("main", menu.value()).ok());

  ASSERT_EQ(headless->notifications_posted().size(), 1u);
  EXPECT_EQ(headless->notifications_posted()[0].body, "in 10 minutes");
  EXPECT_EQ(headless->opened_urls(), std::vector<std::string>({"http://127.0.0.1:47113/city"}));
  EXPECT_EQ(headless->autostart_changes(), std::vector<bool>({true, false}));
  ASSERT_EQ(headless->tray_menu_changes().size(), 1u);
  EXPECT_EQ(headless->tray_menu_changes()[0].menu.entries[0].id, "quit");

  MenuEntry submenu;
  submenu.kind = MenuEntry::Kind::submenu;
  submenu.id = "size";
  submenu.children = {quit};
  headless->set_failing_menu_entry("quit");
  // The failing entry id is also matched inside a submenu's children.
  EXPECT_FALSE(app->tray().create_menu({submenu}).ok());  // found inside the submenu
  headless->set_failing_menu_entry(std::nullopt);
  EXPECT_TRUE(app->tray().create_menu({submenu}).ok());

  for (auto facility : {HeadlessFacility::notifications, HeadlessFacility::opener,
                        HeadlessFacility::autostart_query, HeadlessFacility::autostart_enable,
                        HeadlessFacility::tray_create_menu, HeadlessFacility::system_state}) {
    headless->set_failure(facility);
  }
  EXPECT_FALSE(app->notifications().show("a", "b").ok());
  EXPECT_FALSE(app->opener().open_url("x").ok());
  EXPECT_FALSE(app->autostart().is_enabled().ok());
  EXPECT_FALSE(app->autostart().enable().ok());
  // disable still succeeds, because only query and enable were set to fail. The failed show adds
  // no notification.
  EXPECT_TRUE(app->autostart().disable().ok());
  EXPECT_FALSE(app->tray().create_menu({}).ok());
  EXPECT_FALSE(app->system_state().user_notification_state().ok());
  EXPECT_EQ(headless->notifications_posted().size(), 1u);
}

TEST_F(Headless, UnregisteredFacilitiesRefuse) {
  // Empty registrations: each of the facilities tried here refuses.
  HeadlessApp app(Registrations{}, test_context());
  EXPECT_FALSE(app.notifications().show("a", "b").ok());
  EXPECT_FALSE(app.autostart().enable().ok());
  EXPECT_FALSE(app.opener().open_url("x").ok());
}

TEST_F(Headless, TasksRunOnTheManualClock) {
  auto app = build();
  std::atomic<int> runs{0};
  // The task is timed by the headless clock. wait_idle returns with it still pending until advance
  // moves the clock the full 60 s.
  app->tasks().spawn_after(seconds(60), [&] { ++runs; });
  ASSERT_TRUE(headless->task_pool().wait_idle());
  EXPECT_EQ(runs, 0);
  headless->clock().advance(seconds(60));
  ASSERT_TRUE(headless->task_pool().wait_idle());
  EXPECT_EQ(runs, 1);
}

TEST(HeadlessPaths, FollowTheXdgRules) {
#ifdef _WIN32
  GTEST_SKIP() << "the XDG folders are the Linux form of the per-user folders";
#endif
  // HOME is saved for restoring at the end. Both XDG variables end up unset.
  const char* keep_home = std::getenv("HOME");
  const std::string home = keep_home ? keep_home : "";
  peloryn::testing::set_env("HOME", "/home/tester");
  peloryn::testing::set_env("XDG_CONFIG_HOME", "/cfg");
  peloryn::testing::set_env("XDG_DATA_HOME", "relative/data");
  auto paths = xdg_app_paths("com.peloryn.desktop");
  // An absolute XDG_CONFIG_HOME is used as given. The relative XDG_DATA_HOME is passed over for
  // HOME/.local/share, and logs sit under the local data folder.
  EXPECT_EQ(paths.config_dir, std::filesystem::path("/cfg/com.peloryn.desktop"));
  EXPECT_EQ(paths.local_data_dir,
            std::filesystem::path("/home/tester/.local/share/com.peloryn.desktop"));
  EXPECT_EQ(paths.log_dir,
            std::filesystem::path("/home/tester/.local/share/com.peloryn.desktop/logs"));
  peloryn::testing::set_env("XDG_CONFIG_HOME", "");
  peloryn::testing::unset_env("XDG_DATA_HOME");
  peloryn::testing::unset_env("HOME");
  paths = xdg_app_paths("com.peloryn.desktop");
  // With XDG_CONFIG_HOME empty and HOME unset there is no base left, so the config and log folders
  // both come back empty.
  EXPECT_FALSE(paths.config_dir);
  EXPECT_FALSE(paths.log_dir);
  peloryn::testing::unset_env("XDG_CONFIG_HOME");
  if (keep_home) peloryn::testing::set_env("HOME", home.c_str());
}

}  // namespace
}  // namespace peloryn::shell
