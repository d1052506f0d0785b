// A save from the settings page while the widget and the tray go on
// changing the settings, and a save that cannot reach settings.json; on the
// headless backend with the program's own handlers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"
#include "settings_model/settings_file.h"
#include "tray/tray.h"
#include "widget_window/position_saver.h"
#include "widget_window/widget_fit.h"
#include "write_failure.h"

namespace peloryn {
namespace {

using nlohmann::json;
using testing::monitor;
using testing::with_city;

class SettingsPageSave : public ::testing::Test, protected testing::AppFixture {
 protected:
  void SetUp() override {
    // As if a saver already waited: a drag then starts no thread of its own,
    // and the only write is the page's save.
    SAVE_PENDING = true;
    make_app({monitor("main", {0, 0, 1920, 1040})}, /*run_setup=*/false, with_city("london"));
    app_->start();
    ASSERT_TRUE(widget()
                    ->on_window_event([this](const shell::WindowEvent& event) {
                      on_widget_window_event(*app_, event);
                    })
                    .ok());
    ASSERT_TRUE(create_tray_icon(*app_).ok());
    ASSERT_TRUE(app_->invoke("widget", "open_settings").ok());
    ASSERT_NE(app_->window("setup"), nullptr);
  }
  void TearDown() override { SAVE_PENDING = false; }

  // What the settings page holds from its start.
  json page_copy() { return app_->invoke("setup", "get_settings").value(); }
  Result<json> save_from_page(const json& settings) {
    return app_->invoke("setup", "save_settings", {{"settings", settings}});
  }
};

TEST_F(SettingsPageSave, ChangesMadeElsewhereWhileTheWindowIsOpenSurviveItsSave) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void(const Settings&)> check;
  };
  const std::vector<Case> cases = {
      {"the widget dragged",
       [this] {
         widget()->simulate_move({700, 300});
         app_->run_until_idle();
       },
       [](const Settings& s) {
         EXPECT_EQ(s.pos, (Position{700, 300}));
       }},
      {"an expansion toggled",
       [this] {
         ASSERT_TRUE(app_->invoke("widget", "set_expanded", {{"expanded", true}}).ok());
       },
       [](const Settings& s) { EXPECT_TRUE(s.expanded); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    json copy = page_copy();
    c.change();
    copy["theme"] = "dark";  // the one change made on the page
    ASSERT_EQ(save_from_page(copy).value(), json(nullptr));
    for (const Settings& s : {state().clone_settings(), read_settings_file(paths_)}) {
      EXPECT_EQ(s.theme, "dark");
      c.check(s);
    }
    TearDown();
  }
}

// The page's reminder and sound controls follow a "settings-changed" that
// arrives while the user has not touched them; the event reaches the
// settings window, and the page's save of what it then shows keeps the
// tray's choice. A copy that still says otherwise for `adhan` is not taken.
TEST_F(SettingsPageSave, ATrayChoiceReachesTheOpenPageAndItsAdhanIsNotUndone) {
  json copy = page_copy();
  app_->clear_records();
  on_tray_menu_event(*app_, shell::TrayMenuEvent{"notify_15"});
  app_->run_until_idle();
  const auto events = app_->emitted_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "settings-changed");
  EXPECT_EQ(events.back().target, std::nullopt);  // every page, the settings page too
  EXPECT_EQ(events.back().payload["notify"], 15);

  copy["notify"] = events.back().payload["notify"];
  copy["sound"] = "bell";  // outside its set: normalisation reads adhan
  copy["adhan"] = false;
  {
    std::lock_guard lock(state().settings_mutex);
    state().settings.sound = "chime";
    state().settings.adhan = true;
  }
  ASSERT_TRUE(save_from_page(copy).ok());
  const Settings saved = read_settings_file(paths_);
  EXPECT_EQ(saved.notify, 15u);
  EXPECT_TRUE(saved.adhan);
  EXPECT_EQ(saved.sound, "chime");
}

TEST_F(SettingsPageSave, ASaveThatCannotBeWrittenIsAnsweredAndTheWindowStaysOpen) {
  // A regular file where the settings folder's parent should be: the folder
  // can't be made, for root too.
  std::filesystem::create_directories(paths_.config_dir->parent_path().parent_path());
  testing::write_text(paths_.config_dir->parent_path(), "not a folder");
  json copy = page_copy();
  copy["theme"] = "dark";

  const Result<json> answer = save_from_page(copy);

  ASSERT_FALSE(answer.ok());
  EXPECT_THAT(answer.error(), testing::write_failure_of(settings_file()));
  const auto setup = app_->headless_window("setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_FALSE(setup->closed());
  // The settings in memory are applied all the same.
  EXPECT_EQ(state().clone_settings().theme, "dark");
  EXPECT_EQ(app_->emitted_events().back().name, "settings-changed");
}

}  // namespace
}  // namespace peloryn
