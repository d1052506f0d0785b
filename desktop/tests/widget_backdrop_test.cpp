// The widget's backdrop as the program asks the shell for it: the request
// goes to the widget window, and `vibrancy` holds what the window answered.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_state/app_state.h"
#include "widget_backdrop/backdrop.h"
#include "peloryn/shell/headless.h"

namespace peloryn {
namespace {

// Reads vibrancy under vibrancy_mutex, the lock that guards it in AppState.
bool vibrancy_of(shell::App& app) {
  const auto state = app.state<AppState>();
  std::lock_guard lock(state->vibrancy_mutex);
  return state->vibrancy;
}

void set_vibrancy(shell::App& app, bool on) {
  const auto state = app.state<AppState>();
  std::lock_guard lock(state->vibrancy_mutex);
  state->vibrancy = on;
}

// backdrop_available sets whether the headless shell answers a backdrop request as supported.
shell::HeadlessOptions with_backdrop(bool available) {
  shell::HeadlessOptions options;
  options.backdrop_available = available;
  return options;
}

class WidgetBackdrop : public ::testing::Test {
 protected:
  // The default lets WidgetWithoutBackdrop reuse this fixture with the backdrop unavailable.
  explicit WidgetBackdrop(bool available = true)
      : app(shell::Registrations{}, shell::AppContext{}, with_backdrop(available)) {
    app.manage(std::make_shared<AppState>(default_settings()));
  }

  // Creates the window labelled "widget" and clears the records of its creation, so later journals
  // hold only the backdrop calls.
  shell::HeadlessWindow& make_widget() {
    shell::WindowDefinition widget;
    widget.label = "widget";
    auto made = app.create_window(widget);
    EXPECT_TRUE(made.ok());
    app.clear_records();
    return static_cast<shell::HeadlessWindow&>(*made.value());
  }

  shell::HeadlessApp app;
};

TEST_F(WidgetBackdrop, TheWidgetIsAskedAndVibrancyTellsItsAnswer) {
  shell::HeadlessWindow& widget = make_widget();
  EXPECT_EQ(widget.backdrop_requested(), std::nullopt);
  apply_widget_backdrop(app, true);
  EXPECT_EQ(widget.backdrop_requested(), true);
  EXPECT_TRUE(vibrancy_of(app));
  apply_widget_backdrop(app, false);
  EXPECT_EQ(widget.backdrop_requested(), false);
  EXPECT_FALSE(vibrancy_of(app));
  EXPECT_EQ(app.journal(), (std::vector<std::string>{"window widget set_backdrop on",
                                                     "window widget set_backdrop off"}));
}

TEST_F(WidgetBackdrop, AFailedRequestMeansNoVibrancy) {
  shell::HeadlessWindow& widget = make_widget();
  // vibrancy starts true so the test shows a failed set_backdrop clearing it, not just leaving it
  // false.
  set_vibrancy(app, true);
  widget.set_failure(shell::WindowOperation::set_backdrop);
  apply_widget_backdrop(app, true);
  EXPECT_FALSE(vibrancy_of(app));
}

class WidgetWithoutBackdrop : public WidgetBackdrop {
 protected:
  WidgetWithoutBackdrop() : WidgetBackdrop(false) {}
};

TEST_F(WidgetWithoutBackdrop, ASystemWithoutOneMeansNoVibrancy) {
  shell::HeadlessWindow& widget = make_widget();
  set_vibrancy(app, true);
  apply_widget_backdrop(app, true);
  EXPECT_EQ(widget.backdrop_requested(), true);  // asked all the same
  EXPECT_FALSE(vibrancy_of(app));
}

// With no widget window, no window is asked anything and vibrancy keeps its earlier value.
TEST_F(WidgetBackdrop, WithoutAWidgetWindowVibrancyKeepsItsValue) {
  set_vibrancy(app, true);
  apply_widget_backdrop(app, false);
  EXPECT_TRUE(vibrancy_of(app));
  EXPECT_EQ(app.journal(), std::vector<std::string>{});
}

// On the main thread set_widget_backdrop applies at once. From a pool task it posts the change,
// which runs only on pump, and pump returns how many posted jobs ran. When posting fails, the
// change is lost and vibrancy stays as it was.
TEST_F(WidgetBackdrop, TheChangeRunsOnTheMainThreadOnly) {
  make_widget();
  set_widget_backdrop(app, true);  // on the main thread: done before returning
  EXPECT_TRUE(vibrancy_of(app));

  app.tasks().spawn([this] { set_widget_backdrop(app, false); });
  ASSERT_TRUE(app.task_pool().wait_idle());
  EXPECT_TRUE(vibrancy_of(app));  // posted, not yet run
  EXPECT_EQ(app.pump(), 1u);
  EXPECT_FALSE(vibrancy_of(app));

  app.set_failure(shell::HeadlessFacility::post_to_main_thread);
  app.tasks().spawn([this] { set_widget_backdrop(app, true); });
  ASSERT_TRUE(app.task_pool().wait_idle());
  EXPECT_EQ(app.pump(), 0u);
  EXPECT_FALSE(vibrancy_of(app));
}

}  // namespace
}  // namespace peloryn
