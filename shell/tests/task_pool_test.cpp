#include "peloryn/shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace peloryn::shell {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

class ManualPool : public ::testing::Test {
 protected:
  std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
  TaskPool pool{2, clock};
};

// A loop that runs, then sleeps six hours through the runtime's timer.
struct SixHourLoop {
  TaskPool& pool;
  std::atomic<int> passes{0};
  void pass() {
    ++passes;
    pool.spawn_after(hours(6), [this] { pass(); });
  }
};

TEST_F(ManualPool, SleepingLoopHoldsNoWorkerAndWakesWhenTheClockAdvances) {
  SixHourLoop loop{pool};
  pool.spawn([&] { loop.pass(); });
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_EQ(loop.passes, 1);
  EXPECT_EQ(pool.busy_workers(), 0u);
  EXPECT_EQ(pool.pending_timers(), 1u);

  // Both workers stay free for other work while the loop sleeps.
  std::atomic<int> others{0};
  for (int i = 0; i < 10; ++i) pool.spawn([&] { ++others; });
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_EQ(others, 10);

  clock->advance(hours(6) - milliseconds(1));
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_EQ(loop.passes, 1);

  clock->advance(milliseconds(1));
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_EQ(loop.passes, 2);
  EXPECT_EQ(pool.pending_timers(), 1u);

  clock->advance(hours(12));  // one pass per due timer, not one per six hours missed
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_EQ(loop.passes, 3);
}

TEST_F(ManualPool, TimersFireInDeadlineOrderAndOnlyWhenDue) {
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int value) {
    return [&, value] {
      std::lock_guard lock(mutex);
      order.push_back(value);
    };
  };
  TaskPool single(1, clock);
  single.spawn_after(seconds(30), record(30));
  single.spawn_after(seconds(10), record(10));
  single.spawn_after(seconds(20), record(20));
  single.spawn_after(milliseconds(0), record(0));  // no delay: at once
  ASSERT_TRUE(single.wait_idle());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, std::vector<int>({0}));
  }
  clock->advance(seconds(25));
  ASSERT_TRUE(single.wait_idle());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, std::vector<int>({0, 10, 20}));
  }
  EXPECT_EQ(single.pending_timers(), 1u);
}

TEST_F(ManualPool, TasksRunOnWorkerThreadsInParallel) {
  // Two tasks that each wait for the other can only finish on two workers.
  std::atomic<int> arrived{0};
  std::atomic<bool> both{false};
  auto meet = [&] {
    ++arrived;
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (arrived < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (arrived == 2) both = true;
  };
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  pool.spawn([&] {
    on_caller = std::this_thread::get_id() == caller;
    meet();
  });
  pool.spawn(meet);
  ASSERT_TRUE(pool.wait_idle());
  EXPECT_TRUE(both);
  EXPECT_FALSE(on_caller);
}

// Blocking tasks that hang (a silent server) hold only their own workers:
// a task spawned after them runs at once, and the blocking tasks beyond
// their workers wait their turn.
TEST(TaskPool, HangingBlockingTasksNeverHoldUpOtherTasks) {
  auto clock = std::make_shared<ManualTimerClock>();
  TaskPool pool(1, clock, 2);
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int hanging = 0;
  int started = 0;
  for (int i = 0; i < 3; ++i) {
    pool.spawn_blocking([&] {
      std::unique_lock lock(mutex);
      ++started;
      ++hanging;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
      --hanging;
    });
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, seconds(10), [&] { return started == 2; }));
  }
  std::atomic<bool> other{false};
  pool.spawn([&] { other = true; });
  // The timer's task as well: it runs on the general worker.
  pool.spawn_after(seconds(1), [&] {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + seconds(10);
  while (!other && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(other);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, 2);  // the third waits for a blocking worker
  }
  EXPECT_EQ(pool.queued_tasks(), 1u);
  EXPECT_FALSE(pool.wait_idle(milliseconds(50)));  // hanging tasks count as busy

  clock->advance(seconds(1));
  ASSERT_TRUE(pool.wait_idle());
  std::lock_guard lock(mutex);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(hanging, 0);
}

TEST(TaskPool, DestroyingThePoolDropsPendingTimersAndTheClockOutlivesIt) {
  auto clock = std::make_shared<ManualTimerClock>();
  auto ran = std::make_shared<std::atomic<bool>>(false);
  {
    TaskPool pool(1, clock);
    pool.spawn_after(seconds(1), [ran] { *ran = true; });
  }
  clock->advance(seconds(2));  // the pool has unsubscribed: nothing to call
  EXPECT_FALSE(*ran);
}

TEST(TaskPool, SteadyClockTimersFireOnTheirOwn) {
  TaskPool pool(1, std::make_shared<SteadyTimerClock>());
  std::atomic<bool> fired{false};
  const auto start = std::chrono::steady_clock::now();
  pool.spawn_after(milliseconds(30), [&] { fired = true; });
  const auto deadline = start + seconds(60);
  while (!fired && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(fired);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
}

}  // namespace
}  // namespace peloryn::shell
