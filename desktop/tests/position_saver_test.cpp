// The position saver: its polling loop on a simulated clock, and the real
// saver thread's body on the headless shell.

#include <unistd.h>

#include <deque>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app_state/app_state.h"
#include "peloryn/shell/headless.h"
#include "settings_model/settings_file.h"
#include "widget_window/position_saver.h"

namespace peloryn {
namespace {

namespace fs = std::filesystem;

// Simulated time with the moves the user makes, and the savers that the move
// tracking starts. A saver's sleep advances the clock and delivers the moves
// that fall due in it, as the main thread would.
class SaverSimulation {
 public:
  SaverSimulation() {
    SAVE_PENDING = false;
    LAST_MOVE_MS = 0;
  }

  void move_at(std::uint64_t ms) { moves_.push_back(ms); }

  // Runs until no move is left and no saver waits.
  void run() {
    deliver_moves();
    while (!savers_.empty()) {
      savers_.pop_front();
      debounce_then_save(clock_, [this] {
        EXPECT_FALSE(SAVE_PENDING.load()) << "cleared before the write";
        saves_.push_back(now_);
        if (on_save_) on_save_();
      });
      if (savers_.empty() && !moves_.empty()) {
        now_ = moves_.front();
        deliver_moves();
      }
    }
  }

  std::uint64_t now() const { return now_; }
  void set_now(std::uint64_t ms) { now_ = ms; }
  void on_save(std::function<void()> hook) { on_save_ = std::move(hook); }
  const std::vector<std::uint64_t>& saves() const { return saves_; }
  int savers_started() const { return savers_started_; }

  // What the move tracking does for one user move.
  void user_move(std::uint64_t ms) {
    LAST_MOVE_MS = ms;
    if (!SAVE_PENDING.exchange(true)) {
      ++savers_started_;
      savers_.push_back(ms);
    }
  }

 private:
  void deliver_moves() {
    while (!moves_.empty() && moves_.front() <= now_) {
      user_move(moves_.front());
      moves_.pop_front();
    }
  }

  std::uint64_t now_ = 0;
  std::deque<std::uint64_t> moves_;
  std::deque<std::uint64_t> savers_;
  std::vector<std::uint64_t> saves_;
  std::function<void()> on_save_;
  int savers_started_ = 0;
  const SaverClock clock_{[this] { return now_; },
                          [this](std::chrono::milliseconds pause) {
                            EXPECT_EQ(pause, SAVER_POLL);
                            now_ += static_cast<std::uint64_t>(pause.count());
                            deliver_moves();
                          }};
};

TEST(PositionSaver, SingleMoveIsSavedOnTheThirdPoll) {
  SaverSimulation sim;
  sim.set_now(1000);
  sim.move_at(1000);
  sim.run();
  EXPECT_EQ(sim.savers_started(), 1);
  EXPECT_EQ(sim.saves(), std::vector<std::uint64_t>{1750});
  EXPECT_FALSE(SAVE_PENDING.load());
}

TEST(PositionSaver, ABurstOfMovesGivesOneWrite) {
  SaverSimulation sim;
  const std::uint64_t start = 10000;
  sim.set_now(start);
  std::uint64_t last = start;
  for (std::uint64_t t = start; t <= start + 5000; t += 600) {
    sim.move_at(t);
    last = t;
  }
  sim.run();
  EXPECT_EQ(sim.savers_started(), 1);
  ASSERT_EQ(sim.saves().size(), 1U);
  EXPECT_GE(sim.saves()[0] - last, 700U);
  EXPECT_LT(sim.saves()[0] - last, 950U);
}

TEST(PositionSaver, QuickMovesStartOneSaver) {
  SaverSimulation sim;
  sim.set_now(500);
  sim.move_at(500);
  sim.move_at(500);
  sim.move_at(510);
  sim.run();
  EXPECT_EQ(sim.savers_started(), 1);
  EXPECT_EQ(sim.saves().size(), 1U);
}

TEST(PositionSaver, AMoveAfterThePendingFlagClearedStartsAnotherSaver) {
  SaverSimulation sim;
  sim.set_now(0);
  sim.move_at(0);
  bool moved_again = false;
  sim.on_save([&] {
    if (moved_again) return;
    moved_again = true;
    sim.user_move(sim.now());  // lands between clearing the flag and the write
  });
  sim.run();
  EXPECT_EQ(sim.savers_started(), 2);
  ASSERT_EQ(sim.saves().size(), 2U);
  EXPECT_EQ(sim.saves()[1] - sim.saves()[0], 750U);
}

TEST(PositionSaver, AMoveStampedAheadOfTheClockCountsAsJustMade) {
  SaverSimulation sim;
  sim.set_now(0);
  sim.user_move(400);  // a stamp later than the saver's clock reads
  sim.run();
  ASSERT_EQ(sim.saves().size(), 1U);
  EXPECT_GE(sim.saves()[0], 1100U);
}

TEST(NowMs, CountsFromOneStartAndNeverGoesBack) {
  const std::uint64_t first = now_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t second = now_ms();
  EXPECT_GE(second - first, 20U);
  EXPECT_LT(second - first, 5000U);
}

class PositionSaverOnShell : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("peloryn-saver-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    shell::HeadlessOptions options;
    options.paths = shell::AppPaths{root_ / "config", root_ / "data", root_ / "data" / "logs"};
    app_ = std::make_unique<shell::HeadlessApp>(shell::Registrations{}, shell::AppContext{},
                                                std::move(options));
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::unique_ptr<shell::HeadlessApp> app_;
};

TEST_F(PositionSaverOnShell, WritesTheCurrentSettingsOfAppState) {
  Settings current = normalize_settings(default_settings());
  auto state = std::make_shared<AppState>(current);
  app_->manage(state);
  {
    std::lock_guard lock(state->settings_mutex);
    state->settings.pos = Position{640, 12};  // as the move tracking stores it
  }
  SAVE_PENDING = true;
  // A move at the clock's start: the real saver writes within about 750 ms.
  LAST_MOVE_MS = 0;
  std::thread saver([this] { debounced_save(*app_); });
  saver.join();
  EXPECT_FALSE(SAVE_PENDING.load());
  current.pos = Position{640, 12};
  EXPECT_EQ(read_settings_file(app_->paths()), current);
}

TEST_F(PositionSaverOnShell, NoAppStateIsUnrecoverable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(save_current_settings(*app_), "AppState");
}

}  // namespace
}  // namespace peloryn
