// Fitting the widget window to its page and telling the user's moves from
// the program's own, on the headless backend's windows and monitors.

#include "widget_window/widget_fit.h"

#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"
#include "settings_model/settings_file.h"
#include "widget_window/position_saver.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using shell::LogicalSize;
using shell::PhysicalPosition;
using shell::WindowOperation;
using testing::monitor;

const shell::Rect AREA{0, 0, 1920, 1040};

class WidgetFit : public ::testing::Test, protected testing::AppFixture {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(PENDING_MOVE.mutex);
      PENDING_MOVE.value.reset();
    }
    SAVE_PENDING = false;
    start_at({1500, 1000}, 1.5);
  }
  void TearDown() override { keep_app_for_the_process(); }

  // The widget at `top_left` on one monitor with this scale, its move events
  // going to the program's handler.
  void start_at(PhysicalPosition top_left, double scale) {
    make_app({monitor("main", AREA, scale)}, /*run_setup=*/false);
    app_->start();
    ASSERT_TRUE(widget()->set_outer_position(top_left).ok());
    app_->run_until_idle();
    ASSERT_TRUE(widget()
                    ->on_window_event([this](const shell::WindowEvent& event) {
                      on_widget_window_event(*app_, event);
                    })
                    .ok());
  }

  // A fit as the page asks for it, with the move events it causes delivered.
  void fit(double width, double height, bool expanded) {
    fit_widget(*app_, width, height, expanded);
    app_->run_until_idle();
  }

  std::optional<std::int32_t> anchor() {
    std::lock_guard lock(state().expand_anchor_mutex);
    return state().expand_anchor;
  }
  std::optional<Position> pending() {
    std::lock_guard lock(PENDING_MOVE.mutex);
    return PENDING_MOVE.value;
  }
  std::int32_t top() { return widget()->position().y; }
};

TEST_F(WidgetFit, TheSizeIsClampedIntoItsLimits) {
  const std::vector<std::pair<LogicalSize, LogicalSize>> cases = {
      {{100, 2000}, {200, 900}}, {{600, 300}, {480, 300}},       {{300, 10}, {300, 60}},
      {{200, 60}, {200, 60}},    {{480.5, 899.5}, {480, 899.5}},
  };
  for (const auto& [asked, given] : cases) {
    fit(asked.width, asked.height, false);
    EXPECT_EQ(widget()->inner_size(), given) << asked.width << "x" << asked.height;
  }
  EXPECT_EQ(top(), 1000);  // collapsed without an anchor: only the size changes
}

TEST_F(WidgetFit, ExpandingNearTheBottomLiftsTheWidgetAndCollapsingPutsItBack) {
  fit(300, 300, true);  // h = 450
  EXPECT_EQ(widget()->position(), (PhysicalPosition{1500, 590}));
  EXPECT_EQ(anchor(), 1000);
  // The program's own move is neither saved nor counted as a drag.
  EXPECT_FALSE(pending());
  EXPECT_FALSE(state().clone_settings().pos);

  fit(300, 200, true);  // the first anchor stays: min(1040 - 300, 1000)
  EXPECT_EQ(top(), 740);
  EXPECT_EQ(anchor(), 1000);

  fit(300, 96, false);
  EXPECT_EQ(widget()->position(), (PhysicalPosition{1500, 1000}));
  EXPECT_FALSE(anchor());
  EXPECT_FALSE(state().clone_settings().pos);
  EXPECT_FALSE(SAVE_PENDING);
}

TEST_F(WidgetFit, TheExpandedTopFollowsTheArithmetic) {
  struct Case {
    PhysicalPosition start;
    double scale, height;
    std::int32_t expanded_top;
  };
  const std::vector<Case> cases = {
      {{10, 100}, 1.0, 300, 100},      // high on the screen: no move
      {{10, 1000}, 1.0, 300.5, 739},   // 300.5 rounds half away from zero to 301
      {{10, 1000}, 1.5, 900, 0},       // taller than the work area: its top
      {{10, 1000}, 1.25, 250.2, 727},  // 312.75 rounds to 313
  };
  for (const Case& c : cases) {
    start_at(c.start, c.scale);
    fit(300, c.height, true);
    EXPECT_EQ(top(), c.expanded_top) << c.height << " at " << c.scale;
    EXPECT_EQ(anchor(), c.start.y);
    fit(300, 96, false);
    EXPECT_EQ(top(), c.start.y);
  }
}

TEST_F(WidgetFit, ADragWhileExpandedMovesTheAnchorAndIsSavedOnce) {
  fit(300, 300, true);
  ASSERT_EQ(top(), 590);
  // Twenty moves of one drag within a fraction of a second.
  for (int i = 1; i <= 20; ++i) widget()->simulate_move({1500 - i, 590 - 10 * i});
  app_->run_until_idle();
  EXPECT_EQ(anchor(), 390);
  EXPECT_EQ(state().clone_settings().pos, (Position{1480, 390}));
  EXPECT_TRUE(SAVE_PENDING);

  fit(300, 96, false);  // collapsing leaves it at the dragged top edge
  EXPECT_EQ(widget()->position(), (PhysicalPosition{1480, 390}));
  EXPECT_FALSE(anchor());

  // The one saver writes once the drag has been still for 700 ms.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (SAVE_PENDING && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(SAVE_PENDING);
  while (!std::filesystem::exists(settings_file()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(read_settings_file(paths_).pos, (Position{1480, 390}));
}

TEST_F(WidgetFit, AMoveThatMissesThePendingPositionCountsAsTheUsers) {
  {
    std::lock_guard lock(PENDING_MOVE.mutex);
    PENDING_MOVE.value = Position{1500, 590};
  }
  widget()->simulate_move({1500, 600});  // the window system put it elsewhere
  app_->run_until_idle();
  EXPECT_EQ(pending(), (Position{1500, 590}));
  EXPECT_EQ(state().clone_settings().pos, (Position{1500, 600}));
}

// Whatever the program moves the window for (its placement at start, a fit
// that the window system put elsewhere), that is not where the user put it.
TEST_F(WidgetFit, TheProgramsOwnMovesAreNeverSaved) {
  fit(300, 300, true);
  ASSERT_EQ(anchor(), 1000);
  ASSERT_TRUE(widget()->set_outer_position({1200, 300}).ok());
  app_->run_until_idle();
  EXPECT_FALSE(state().clone_settings().pos);
  EXPECT_EQ(anchor(), 1000);
  EXPECT_FALSE(SAVE_PENDING);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(WidgetFit, FailedWindowCallsStopTheFitWhereTheyHappen) {
  widget()->set_failure(WindowOperation::set_inner_size);
  fit(300, 300, true);
  EXPECT_EQ(top(), 590);  // the size failed, the move still happens
  fit(300, 96, false);

  widget()->set_failure(WindowOperation::set_inner_size, false);
  widget()->set_failure(WindowOperation::current_monitor);
  fit(250, 300, true);
  EXPECT_EQ(widget()->inner_size(), (LogicalSize{250, 300}));
  EXPECT_EQ(top(), 1000);
  EXPECT_FALSE(anchor());

  // No current monitor at all: the same.
  widget()->set_failure(WindowOperation::current_monitor, false);
  app_->set_monitors({});
  fit(260, 300, true);
  EXPECT_EQ(widget()->inner_size(), (LogicalSize{260, 300}));
  EXPECT_EQ(top(), 1000);

  // Without a widget window nothing happens.
  ASSERT_TRUE(widget()->close().ok());
  fit(300, 300, true);
  EXPECT_FALSE(anchor());
}

TEST_F(WidgetFit, OtherWindowEventsAreIgnored) {
  on_widget_window_event(*app_, {shell::WindowEvent::Kind::resized, {5, 5}});
  on_widget_window_event(*app_, {shell::WindowEvent::Kind::focused, {5, 5}});
  EXPECT_FALSE(state().clone_settings().pos);
  EXPECT_FALSE(SAVE_PENDING);
}

}  // namespace
}  // namespace peloryn
