// Where the widget window goes at start, on the headless backend's monitors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/app_config.h"
#include "peloryn/shell/headless.h"
#include "settings_model/settings_model.h"
#include "widget_window/place_widget.h"

namespace peloryn {
namespace {

using shell::HeadlessWindow;
using shell::Monitor;
using shell::PhysicalPosition;
using shell::Rect;
using shell::WindowOperation;

// MAIN is the primary monitor at the origin, and RIGHT sits just to its right at x 1920, 1280
// wide.
const Rect MAIN{0, 0, 1920, 1040};
const Rect RIGHT{1920, 0, 1280, 984};

class PlaceWidget : public ::testing::Test {
 protected:
  // The widget window on these monitors (the first is the primary), its top
  // left corner at `at` before the placement.
  std::shared_ptr<HeadlessWindow> widget_on(std::vector<Monitor> monitors,
                                            PhysicalPosition at = {0, 0}) {
    app.set_monitors(std::move(monitors));
    // The widget window is made once per fixture and then reused, and failure flags set on it stay
    // until cleared, which the last test relies on.
    if (!app.window("widget")) (void)app.create_window(widget_window_definition());
    auto widget = app.headless_window("widget");
    EXPECT_TRUE(widget->set_outer_position(at).ok());
    // Clearing the journal leaves in it only what place_widget does.
    app.clear_records();
    return widget;
  }

  static Settings saved_at(std::optional<Position> pos) {
    Settings settings = default_settings();
    settings.pos = pos;
    return settings;
  }

  bool journal_has(const std::string& entry) const {
    const auto journal = app.journal();
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  }

  shell::HeadlessApp app{shell::Registrations{}, shell::AppContext{}};
};

// At scale 1.0 the corner is at x 1920 - (300 + 24) = 1596, y 24. At 1.5 both numbers scale: x
// 1920 - (450 + 36) = 1434, y 36.
TEST_F(PlaceWidget, WithoutASavedPositionTheWidgetGoesToTheTopRightCornerByScale) {
  struct Case {
    double scale;
    PhysicalPosition expected;
  };
  const std::vector<Case> cases = {
      {1.0, {1596, 24}},
      {1.25, {1515, 30}},
      {1.5, {1434, 36}},
      // The margin and the width are each cut toward zero: 47 and 599.
      {1.999, {1274, 47}},
      {std::nan(""), {1920, 0}},
  };
  for (const Case& c : cases) {
    const auto widget = widget_on({{"main", MAIN, c.scale}});
    place_widget(*widget, saved_at(std::nullopt));
    EXPECT_EQ(widget->position(), c.expected) << "scale " << c.scale;
  }
}

// On MAIN at scale 1.0, a saved x is kept from -40 up to but not including 1920 - 60 = 1860, and a
// saved y from -20 up to 1040 - 40 = 1000. Any other position falls back to the default corner.
TEST_F(PlaceWidget, ASavedPositionStaysOnlyWhileAMonitorShowsEnoughOfTheWidget) {
  const PhysicalPosition fallback{1596, 24};
  struct Case {
    Position saved;
    bool kept;
  };
  const std::vector<Case> cases = {
      {{-40, -20}, true},  // the most the corner may stick out left and up
      {{-41, 0}, false},     {{0, -21}, false},
      {{1859, 999}, true},    // just inside the right and bottom margins
      {{1860, 100}, false},   // exactly X' + W' - 60
      {{100, 1000}, false},   // exactly Y' + H' - 40
      {{2000, 100}, true},    // on the monitor to the right
      {{3140, 100}, false},   // past that monitor's right margin
      {{-1500, 200}, false},  // a monitor that is gone
  };
  for (const Case& c : cases) {
    // The primary, MAIN, is at scale 1.0, so the fallback is 1596, 24.
    const auto widget = widget_on({{"main", MAIN, 1.0}, {"right", RIGHT, 1.5}});
    place_widget(*widget, saved_at(c.saved));
    const PhysicalPosition saved{c.saved.x, c.saved.y};
    EXPECT_EQ(widget->position(), c.kept ? saved : fallback) << c.saved.x << "," << c.saved.y;
  }
}

TEST_F(PlaceWidget, TheDefaultComesFromTheCurrentMonitorNotThePrimary) {
  // The window starts on RIGHT, at scale 1.5, so the default corner is worked out from RIGHT's
  // right edge and scale.
  const auto widget = widget_on({{"main", MAIN, 1.0}, {"right", RIGHT, 1.5}}, {2500, 300});
  place_widget(*widget, saved_at(Position{-1500, 200}));
  // 1920 + 1280 - (450 + 36), 0 + 36
  EXPECT_EQ(widget->position(), (PhysicalPosition{2714, 36}));
}

TEST_F(PlaceWidget, ACurrentMonitorQueryThatNamesNoMonitorLeavesTheWindowAlone) {
  // The window at 100, 100 lies on no listed monitor. Then even a saved position that RIGHT would
  // show is not applied, the primary is not asked, and no move is made.
  const auto widget = widget_on({{"right", RIGHT, 1.0}}, {100, 100});
  place_widget(*widget, saved_at(Position{2000, 100}));
  EXPECT_EQ(widget->position(), (PhysicalPosition{100, 100}));
  EXPECT_FALSE(journal_has("window widget primary_monitor"));
  EXPECT_FALSE(journal_has("window widget set_outer_position"));
}

TEST_F(PlaceWidget, AFailedCurrentMonitorQueryFallsBackToThePrimary) {
  // MAIN is at 1.25, so the corner is at x 1920 - (375 + 30) = 1515, y 30.
  auto widget = widget_on({{"main", MAIN, 1.25}, {"right", RIGHT, 1.0}}, {2500, 300});
  widget->set_failure(WindowOperation::current_monitor);
  place_widget(*widget, saved_at(std::nullopt));
  EXPECT_EQ(widget->position(), (PhysicalPosition{1515, 30}));

  widget = widget_on({{"main", MAIN, 1.0}}, {7, 7});
  // The current_monitor failure set above is still in force, so with the primary query failing too
  // no monitor is known and the window stays where it was.
  widget->set_failure(WindowOperation::primary_monitor);
  place_widget(*widget, saved_at(std::nullopt));
  EXPECT_EQ(widget->position(), (PhysicalPosition{7, 7}));
}

TEST_F(PlaceWidget, WhenTheMonitorListCannotBeHadTheSavedPositionGivesWay) {
  auto widget = widget_on({{"main", MAIN, 1.0}});
  // Without the monitor list the saved 100, 100 can't be checked, so the default corner wins even
  // though MAIN would show that position.
  widget->set_failure(WindowOperation::available_monitors);
  place_widget(*widget, saved_at(Position{100, 100}));
  EXPECT_EQ(widget->position(), (PhysicalPosition{1596, 24}));

  // A failed move is dropped.
  widget = widget_on({{"main", MAIN, 1.0}}, {5, 5});
  // The flag is cleared because failures carry over on the reused window.
  widget->set_failure(WindowOperation::available_monitors, false);
  widget->set_failure(WindowOperation::set_outer_position);
  place_widget(*widget, saved_at(std::nullopt));
  EXPECT_EQ(widget->position(), (PhysicalPosition{5, 5}));
}

}  // namespace
}  // namespace peloryn
