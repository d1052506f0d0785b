// The apply path on the headless backend, with the real tray menu, the
// settings file in a temporary folder and the refresh against a local server.

#include "settings_apply/apply_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.h"
#include "settings_model/settings_file.h"
#include "tray/tray.h"
#include "write_failure.h"

namespace peloryn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::monitor;
using testing::with_city;

// Each test starts from an application built by `use`, so the records checked afterwards hold only
// what the apply step did. The HTTP server belongs to the fixture and keeps its requests across
// rebuilds.
class ApplySettings : public ::testing::Test, protected testing::AppFixture {
 protected:
  void SetUp() override { use(default_settings()); }

  // Rebuilds the application without the setup step, with `settings` in its AppState, and the
  // earlier application is replaced. Records are cleared after the tray icon is made, so the
  // icon's first menu does not count as a change made by an apply.
  void use(const Settings& settings) {
    make_app({monitor("main", {0, 0, 1920, 1040})}, /*run_setup=*/false, settings);
    app_->start();
    ASSERT_TRUE(create_tray_icon(*app_).ok());
    app_->clear_records();
    serve_times("served");
  }

  // Applies on this (the main) thread and lets the refresh it may start end.
  void apply(Settings input) {
    EXPECT_TRUE(apply_settings(*app_, std::move(input)).ok());
    // Waiting for the task pool alone is not enough, because the work that apply posts to the main
    // thread runs only when `run_until_idle` pumps it.
    ASSERT_TRUE(app_->task_pool().wait_idle());
    app_->run_until_idle();
  }

  bool backdrop_was_set() {
    const auto journal = app_->journal();
    // Looks for an exact match of one journal entry for the widget window.
    return std::find(journal.begin(), journal.end(), "window widget set_backdrop on") !=
           journal.end();
  }
};

TEST_F(ApplySettings, UnchangedSettingsAreStillWrittenAnnouncedAndPutInTheMenu) {
  apply(default_settings());

  const Settings expected = normalize_settings(default_settings());
  EXPECT_EQ(state().clone_settings(), expected);
  EXPECT_EQ(testing::read_text(settings_file()), settings_to_pretty_json(expected));
  // There is one menu change and one broadcast event even though nothing differs. There is no
  // server request, because the default settings have no city and so start no refresh.
  EXPECT_EQ(app_->tray_menu_changes().size(), 1u);
  const auto events = app_->emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].target);  // every page
  EXPECT_EQ(events[0].name, "settings-changed");
  EXPECT_EQ(events[0].payload, settings_to_value(expected));
  EXPECT_FALSE(backdrop_was_set());
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ApplySettings, TheInputIsNormalisedBeforeItIsStored) {
  Settings input = default_settings();
  // The input pairs an adhan sound with adhan switched off, plus an unknown language. Normalising
  // turns adhan on and falls back to English, both in memory and in the file.
  input.sound = "adhan";
  input.adhan = false;
  input.lang = "xx";
  apply(input);
  EXPECT_EQ(state().clone_settings().lang, "en");
  EXPECT_TRUE(state().clone_settings().adhan);
  EXPECT_TRUE(read_settings_file(paths_).adhan);
}

TEST_F(ApplySettings, ARefreshStartsExactlyWhenTheCacheKeyChanges) {
  Settings shia = with_city("london", "en", "shia");
  Settings shia_hanafi = shia;
  shia_hanafi.asr = "hanafi";  // cleared for the Shia school
  struct Case {
    std::string name;
    Settings before, after;
    std::vector<std::string> langs_requested;
  };
  // Each expected list holds the `lang` parameter of every /api/times request, one entry per
  // request, and an empty list means no refresh. The Shia case stays empty because clearing asr
  // makes both normalised settings equal.
  const std::vector<Case> cases = {
      {"language only", with_city("london"), with_city("london", "fr"), {"fr", "fr"}},
      {"asr for shia", shia, shia_hanafi, {}},
      {"first city", default_settings(), with_city("london"), {"en", "en"}},
      {"same city", with_city("london"), with_city("london"), {}},
      {"no city either side", default_settings(), default_settings(), {}},
  };
  for (const Case& c : cases) {
    use(c.before);
    // Requests pile up on the shared server across calls to `use`, so only those after this count
    // belong to the case.
    const auto before = server_.request_count();
    apply(c.after);
    std::vector<std::string> langs;
    const auto requests = server_.requests();
    for (auto it = requests.begin() + static_cast<std::ptrdiff_t>(before); it != requests.end();
         ++it) {
      langs.push_back(it->params.find("lang")->second);
    }
    EXPECT_EQ(langs, c.langs_requested) << c.name;
  }

  // Removing the city starts a refresh too; it finds no city and says nothing.
  use(with_city("london"));
  // The seeded month of the old city must survive. The refresh that finds no city neither removes
  // it nor emits anything beyond settings-changed.
  seed_month(with_city("london"), "2025-03", "old");
  apply(default_settings());
  EXPECT_EQ(app_->emitted_events().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(month_file(with_city("london"), "2025-03")));
}

TEST_F(ApplySettings, TheBackdropFollowsOnlyAChangedClock) {
  Settings no_clock = default_settings();
  no_clock.clock = false;
  apply(no_clock);
  EXPECT_TRUE(backdrop_was_set());
  // The headless windows have no backdrop to give by default.
  std::lock_guard lock(state().vibrancy_mutex);
  EXPECT_FALSE(state().vibrancy);
}

TEST_F(ApplySettings, StartAtLoginFollowsTheNewSettings) {
  Settings off = default_settings();
  off.autostart = false;
  // This is set before `use`, so the rebuilt application starts with start-at-login on and turning
  // it off records exactly one change.
  autostart_enabled_ = true;
  use(default_settings());
  apply(off);
  EXPECT_THAT(app_->autostart_changes(), ElementsAre(false));

  // With the query failing, applying the off setting again records nothing new, while asking for
  // it on still records a change.
  app_->set_failure(shell::HeadlessFacility::autostart_query);
  apply(off);
  EXPECT_THAT(app_->autostart_changes(), ElementsAre(false));
  apply(default_settings());
  EXPECT_THAT(app_->autostart_changes(), ElementsAre(false, true));
}

TEST_F(ApplySettings, FailuresOfLaterStepsLeaveTheNewSettingsInPlace) {
  // settings.json can't be written: its folder is a file.
  testing::write_text(*paths_.config_dir, "not a folder");
  app_->set_failure(shell::HeadlessFacility::tray_set_menu);
  app_->set_failure(shell::HeadlessFacility::emit);
  Settings dark = default_settings();
  dark.theme = "dark";

  // Called directly rather than through `apply`, because that helper expects success.
  const Status applied = apply_settings(*app_, dark);
  ASSERT_TRUE(app_->task_pool().wait_idle());
  app_->run_until_idle();

  // The write's failure is the answer; the other steps ran all the same.
  ASSERT_FALSE(applied.ok());
  EXPECT_THAT(applied.error(), testing::write_failure_of(settings_file()));
  EXPECT_EQ(state().clone_settings().theme, "dark");
  // The tray and emit facilities were set to fail, so their record lists stay empty, while the
  // state still took the new theme.
  EXPECT_THAT(app_->tray_menu_changes(), IsEmpty());
  EXPECT_THAT(app_->emitted_events(), IsEmpty());
}

TEST_F(ApplySettings, FromATaskThreadTheTrayAndBackdropWaitForTheMainThread) {
  Settings no_clock = default_settings();
  no_clock.clock = false;
  // Applied from a task thread. The work that must run on the main thread stays queued until
  // `run_until_idle` runs it.
  app_->tasks().spawn([this, no_clock] { (void)apply_settings(*app_, no_clock); });
  ASSERT_TRUE(app_->task_pool().wait_idle());
  EXPECT_EQ(state().clone_settings().clock, false);
  EXPECT_THAT(app_->tray_menu_changes(), IsEmpty());
  EXPECT_FALSE(backdrop_was_set());

  app_->run_until_idle();
  EXPECT_EQ(app_->tray_menu_changes().size(), 1u);
  EXPECT_TRUE(backdrop_was_set());
}

}  // namespace
}  // namespace peloryn
