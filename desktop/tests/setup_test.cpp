// The setup step on the headless backend, with the program's own handlers,
// per-user folders in a temporary folder and a local service.

#include "app/setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app_fixture.h"
#include "peloryn/shell/fatal.h"
#include "process_env.h"
#include "settings_apply/sync_autostart.h"
#include "settings_model/settings_file.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::monitor;
using testing::with_city;

const shell::Rect MAIN{0, 0, 1920, 1040};

class Setup : public ::testing::Test, protected testing::AppFixture {
 protected:
  void TearDown() override { keep_app_for_the_process(); }

  shell::HeadlessApp& start(std::vector<shell::Monitor> monitors = {monitor("main", MAIN)}) {
    auto& app = make_app(std::move(monitors), /*run_setup=*/true);
    app.start();
    return app;
  }

  std::ptrdiff_t journal_index(const std::string& entry) {
    const auto journal = app_->journal();
    const auto it = std::find(journal.begin(), journal.end(), entry);
    return it == journal.end() ? -1 : it - journal.begin();
  }
};

TEST_F(Setup, TheFirstStartUsesTheDefaultsRegistersAtLoginAndAsksForACity) {
  auto& app = start();

  EXPECT_EQ(state().clone_settings(), normalize_settings(default_settings()));
  EXPECT_FALSE(state().expand_anchor);
  EXPECT_THAT(app.autostart_changes(), ElementsAre(true));

  const auto setup_window = app.headless_window("setup");
  ASSERT_NE(setup_window, nullptr);
  EXPECT_EQ(setup_window->definition().page, "setup.html#city");

  EXPECT_TRUE(widget()->visible());
  EXPECT_EQ(widget()->position(), (shell::PhysicalPosition{1596, 24}));
  // Shown only once placed.
  EXPECT_LT(journal_index("window widget set_outer_position"), journal_index("window widget show"));
  EXPECT_EQ(app.tray_icons().size(), 1u);

  // Without a city the refresh loop only waits; the update loop waits 60 s.
  ASSERT_TRUE(app.task_pool().wait_idle());
  EXPECT_EQ(server_.request_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(Setup, SavedSettingsAreNormalisedPlacedAndTheRefreshLoopStarts) {
  Settings saved = with_city("london");
  saved.autostart = false;
  saved.size = "huge";  // normalised away
  saved.pos = Position{100, 200};
  ASSERT_TRUE(write_settings(paths_, saved).ok());
  autostart_enabled_ = true;
  serve_times("served");

  auto& app = start();

  Settings expected = saved;
  expected.size = "small";
  EXPECT_EQ(state().clone_settings(), expected);
  EXPECT_EQ(widget()->position(), (shell::PhysicalPosition{100, 200}));
  EXPECT_THAT(app.autostart_changes(), ElementsAre(false));
  EXPECT_EQ(app.headless_window("setup"), nullptr);

  // The loop's first pass runs at once.
  ASSERT_TRUE(app.task_pool().wait_idle());
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(app.emitted_events().back().name, "times-updated");
}

TEST_F(Setup, ACitySavedWithoutAZoneIsAskedForAgain) {
  Settings saved = with_city("london");
  saved.city->tz.clear();
  ASSERT_TRUE(write_settings(paths_, saved).ok());

  auto& app = start();

  const auto setup_window = app.headless_window("setup");
  ASSERT_NE(setup_window, nullptr);
  EXPECT_EQ(setup_window->definition().page, "setup.html#city");
}

TEST_F(Setup, StartAtLoginIsBroughtInLineWithTheSettings) {
  struct Case {
    bool wanted;
    bool enabled;
    bool query_fails;
    std::vector<bool> changes;
  };
  const std::vector<Case> cases = {
      {true, false, false, {true}}, {true, true, false, {}},    {false, true, false, {false}},
      {false, false, false, {}},    {true, true, true, {true}}, {false, true, true, {}},
  };
  for (const Case& c : cases) {
    autostart_enabled_ = c.enabled;
    auto& app = make_app({monitor("main", MAIN)}, false);
    app.set_failure(shell::HeadlessFacility::autostart_query, c.query_fails);
    sync_autostart(app, c.wanted);
    EXPECT_EQ(app.autostart_changes(), c.changes)
        << c.wanted << " " << c.enabled << " " << c.query_fails;
  }
}

// In the child of a death test the hook prints what the setup step did
// before the process ends, and the crash log that the step's own hook (which
// runs first) has written, so that the parent can match both.
void print_records_on_fatal(shell::HeadlessApp& app, const std::filesystem::path& log_dir) {
  shell::set_fatal_hook(
      [&app, log_dir, previous = shell::take_fatal_hook()](const shell::FatalInfo& info) {
        std::fprintf(stderr, "records: autostart=%zu setup=%d timers=%zu\n",
                     app.autostart_changes().size(), app.window("setup") ? 1 : 0,
                     app.task_pool().pending_timers() + app.task_pool().queued_tasks());
        std::fprintf(stderr, "crash.log: %s\n", testing::read_text(log_dir / "crash.log").c_str());
        previous(info);
      });
}

// The death tests run in a new process of their own ("threadsafe"): the
// apps of the earlier tests keep their workers for the whole process, and a
// child forked beside them could wait for ever on a lock that one of them
// held at the fork.
TEST_F(Setup, ATrayThatCannotBeBuiltEndsTheProgramBeforeStepsElevenToFifteen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto& app = make_app({monitor("main", MAIN)}, true);
  app.set_failure(shell::HeadlessFacility::tray_create_icon);
  // The crash-log hook of the first step was installed and chained.
  EXPECT_DEATH(
      {
        print_records_on_fatal(app, *paths_.log_dir);
        app.start();
      },
      ::peloryn::testing::stderr_matches(
          "records: autostart=0 setup=0 timers=0\ncrash.log: \\[[0-9]+\\] Peloryn [^\n]*\n"
          "Failed to setup app: error encountered during setup hook: headless: tray create_icon"));
}

TEST_F(Setup, AMissingWidgetWindowOrAppIconEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  adjust_context = [](shell::AppContext& context) { context.windows.clear(); };
  auto& no_widget = make_app({monitor("main", MAIN)}, true);
  EXPECT_DEATH(no_widget.start(), ::peloryn::testing::stderr_matches("widget window"));

  adjust_context = [](shell::AppContext& context) { context.default_window_icon.reset(); };
  auto& no_icon = make_app({monitor("main", MAIN)}, true);
  EXPECT_DEATH(
      {
        print_records_on_fatal(no_icon, *paths_.log_dir);
        no_icon.start();
      },
      ::peloryn::testing::stderr_matches("records: autostart=0 setup=0 timers=0.*app icon"));
}

}  // namespace
}  // namespace peloryn
