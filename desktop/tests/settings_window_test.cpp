/*
 * Exercises open_setup_window on a headless app whose only managed state is an AppState holding
 * the shared settings. A new "setup" window is checked for its fixed definition, for the section
 * appended after '#', and for a title taken from the settings language. When the window already
 * exists, the call must not remake it. Instead it emits a focus-section event to every page, then
 * unminimizes, shows and focuses the window, and a failure in any one step does not stop the next.
 * The remaining tests cover a failed or closed window, a call from a task thread, and the abort
 * when no AppState is managed.
 */
#include "settings_window/settings_window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <mutex>

#include "app_state/app_state.h"
#include "config/app_config.h"
#include "peloryn/shell/headless.h"
#include "process_env.h"

namespace peloryn {
namespace {

using nlohmann::json;
using shell::HeadlessApp;

// Each test gets its own headless app with empty registrations and context, so no window exists
// until a test opens one.
class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override { use_language("en"); }

  // Managed state is put once; later languages change the shared settings.
  void use_language(const std::string& lang) {
    if (!app.state<AppState>()) app.manage(std::make_shared<AppState>(default_settings()));
    const auto state = app.state<AppState>();
    // The language is written under settings_mutex, the same lock that guards the settings for any
    // other reader of AppState.
    std::lock_guard lock(state->settings_mutex);
    state->settings.lang = lang;
  }

  std::shared_ptr<shell::HeadlessWindow> setup_window() { return app.headless_window("setup"); }

  HeadlessApp app{shell::Registrations{}, shell::AppContext{}};
};

TEST_F(SettingsWindow, ANewWindowHasThePropertiesOfAnOrdinarySettingsWindow) {
  // An empty section leaves the page as plain "setup.html", with no '#'.
  open_setup_window(app, "");
  const auto window = setup_window();
  ASSERT_NE(window, nullptr);
  const shell::WindowDefinition& made = window->definition();
  EXPECT_EQ(made.label, "setup");
  EXPECT_EQ(made.page, "setup.html");
  EXPECT_EQ(made.title, "Peloryn settings");
  EXPECT_EQ(made.inner_size, (shell::LogicalSize{460, 720}));
  EXPECT_EQ(made.min_inner_size, (shell::LogicalSize{400, 520}));
  EXPECT_FALSE(made.max_inner_size);
  EXPECT_TRUE(made.centered);
  EXPECT_EQ(made.browser_arguments,
            "--autoplay-policy=no-user-gesture-required "
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  // A default-built definition is the baseline: every flag the settings window does not set must
  // keep its default value.
  const shell::WindowDefinition ordinary;
  EXPECT_EQ(made.visible, ordinary.visible);
  EXPECT_EQ(made.decorations, ordinary.decorations);
  EXPECT_EQ(made.resizable, ordinary.resizable);
  EXPECT_EQ(made.skip_taskbar, ordinary.skip_taskbar);
  EXPECT_EQ(made.transparent, ordinary.transparent);
  EXPECT_EQ(made.always_on_top, ordinary.always_on_top);
  EXPECT_EQ(made.always_on_bottom, ordinary.always_on_bottom);
  EXPECT_EQ(made.desktop_layer, ordinary.desktop_layer);
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(app.emitted_events().empty());  // nothing is sent to a new window
}

// The section is appended verbatim, with no escaping, so "a#b?c=%20" gives "setup.html#a#b?c=%20".
TEST_F(SettingsWindow, TheSectionGoesAfterAHashUnchanged) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "setup.html"},
      {"city", "setup.html#city"},
      {"sound test", "setup.html#sound test"},
      {"a#b?c=%20", "setup.html#a#b?c=%20"},
  };
  for (const auto& [section, page] : cases) {
    open_setup_window(app, section);
    ASSERT_NE(setup_window(), nullptr) << section;
    EXPECT_EQ(setup_window()->definition().page, page);
    // Closing the window makes the next iteration create a new one; an open window would keep its
    // first page.
    ASSERT_TRUE(setup_window()->close().ok());
  }
}

TEST_F(SettingsWindow, TheTitleIsInTheSettingsLanguage) {
  // The expected title is read from the Arabic string table in the source tree, and it must differ
  // from the English title so that an untranslated title fails.
  std::ifstream file(std::string(PELORYN_SOURCE_DIR) + "/src/i18n/ar.json");
  ASSERT_TRUE(file) << "the Arabic string table";
  const std::string arabic = json::parse(file).at("app").at("setupTitle").get<std::string>();
  ASSERT_NE(arabic, "Peloryn settings");

  use_language("ar");
  open_setup_window(app, "city");
  ASSERT_NE(setup_window(), nullptr);
  EXPECT_EQ(setup_window()->definition().title, arabic);
}

TEST_F(SettingsWindow, AnOpenWindowHearsTheSectionFirstAndIsBroughtForward) {
  open_setup_window(app, "city");
  const auto window = setup_window();
  window->set_minimized(true);
  // The records are cleared so that the journal holds only the steps of the second open.
  app.clear_records();

  // The language changes, but the title must not, because the open window is reused rather than
  // remade.
  use_language("de");
  open_setup_window(app, "");

  EXPECT_EQ(app.journal(),
            std::vector<std::string>({"emit * focus-section", "window setup unminimize",
                                      "window setup show", "window setup set_focus"}));
  const auto events = app.emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, std::nullopt);  // every page, the widget's too
  // The payload carries the new section, here empty, while the page keeps "#city".
  EXPECT_EQ(events[0].payload, json(""));
  EXPECT_FALSE(window->minimized());
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(window->focused());
  // Same window: its title and address stay as they were made.
  EXPECT_EQ(setup_window(), window);
  EXPECT_EQ(window->definition().page, "setup.html#city");
  EXPECT_EQ(window->definition().title, "Peloryn settings");
}

// Emit, unminimize and show all fail, yet set_focus still runs: the window ends up focused while
// it stays minimized and hidden.
TEST_F(SettingsWindow, EachFailureIsDroppedAndTheNextStepStillRuns) {
  open_setup_window(app, "");
  const auto window = setup_window();
  window->set_minimized(true);
  ASSERT_TRUE(window->hide().ok());
  app.set_failure(shell::HeadlessFacility::emit);
  window->set_failure(shell::WindowOperation::unminimize);
  window->set_failure(shell::WindowOperation::show);

  open_setup_window(app, "city");
  EXPECT_TRUE(window->minimized());
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(window->focused());
}

TEST_F(SettingsWindow, AFailedCreationIsDroppedAndAClosedWindowIsMadeAfresh) {
  app.set_failure(shell::HeadlessFacility::create_window);
  open_setup_window(app, "");
  EXPECT_EQ(setup_window(), nullptr);
  // Passing false turns the injected creation failure off again.
  app.set_failure(shell::HeadlessFacility::create_window, false);

  open_setup_window(app, "");
  const auto first = setup_window();
  ASSERT_TRUE(first->close().ok());
  use_language("fr");
  open_setup_window(app, "city");
  const auto second = setup_window();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->definition().page, "setup.html#city");
  // The remade window takes its title from the current language, "fr".
  EXPECT_NE(second->definition().title, "Peloryn settings");
}

TEST_F(SettingsWindow, WorksFromATaskThread) {
  // The open runs on a pool thread; wait_idle reports true once that work has drained.
  app.tasks().spawn([this] { open_setup_window(app, "city"); });
  ASSERT_TRUE(app.task_pool().wait_idle());
  ASSERT_NE(setup_window(), nullptr);
  EXPECT_EQ(setup_window()->definition().page, "setup.html#city");
}

TEST(SettingsWindowDeathTest, MissingAppStateIsUnrecoverable) {
  HeadlessApp app{shell::Registrations{}, shell::AppContext{}};
  // With no AppState managed, the open aborts with a message that names AppState.
  EXPECT_EXIT(open_setup_window(app, ""), ::peloryn::testing::aborted(), "AppState");
}

}  // namespace
}  // namespace peloryn
