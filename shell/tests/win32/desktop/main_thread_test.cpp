// Work posted to the main thread from other threads, and the task runtime's
// timers.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "harness.h"

namespace peloryn::shell::win32::test {
namespace {

TEST(MainThread, WorkPostedFromOtherThreadsRunsThereInOrder) {
  constexpr int THREADS = 4;
  constexpr int ITEMS = 300;
  std::vector<std::pair<int, int>> ran;  // main thread only
  std::atomic<int> off_main{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < THREADS; ++t) {
    posters.emplace_back([t, &ran, &off_main] {
      for (int i = 0; i < ITEMS; ++i) {
        // Items go onto the main thread's queue and run only while the test thread pumps; ran
        // needs no lock because it is touched only there.
        ASSERT_TRUE(app().post_to_main_thread([t, i, &ran, &off_main] {
          if (!app().is_main_thread()) ++off_main;
          ran.emplace_back(t, i);
        }));
      }
    });
  }
  for (auto& poster : posters) poster.join();
  // All 4 × 300 = 1200 items must have run before the checks below.
  ASSERT_TRUE(pump_until([&] { return ran.size() == THREADS * ITEMS; }));
  EXPECT_EQ(off_main.load(), 0);
  std::vector<int> next(THREADS, 0);
  // next[t] is the index expected next from poster t: each poster's items must come 0, 1, 2 … in
  // order, while items from different posters may interleave freely.
  for (const auto& [t, i] : ran) {
    ASSERT_EQ(i, next[t]) << "thread " << t;
    ++next[t];
  }
}

TEST(MainThread, RunOnMainThreadIsImmediateThere) {
  bool ran = false;
  // Called on the main thread, the work runs before the call returns, with no pumping.
  app().run_on_main_thread([&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Tasks, TimersFallDueOnAWorkerAfterTheirDelay) {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<bool> worker_thread{true};
  const auto start = std::chrono::steady_clock::now();
  std::atomic<long long> elapsed_ms{-1};
  // The 150 ms task is spawned first yet must run second; the mutex guards order because both
  // tasks run off the test thread.
  app().tasks().spawn_after(std::chrono::milliseconds(150), [&] {
    elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
    // worker_thread starts true and is cleared only if this task lands on the main thread.
    if (app().is_main_thread()) worker_thread = false;
    std::lock_guard lock(mutex);
    order.push_back(2);
  });
  app().tasks().spawn_after(std::chrono::milliseconds(20), [&] {
    std::lock_guard lock(mutex);
    order.push_back(1);
  });
  ASSERT_TRUE(pump_until([&] {
    std::lock_guard lock(mutex);
    return order.size() == 2;
  }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_GE(elapsed_ms.load(), 150);
  EXPECT_TRUE(worker_thread.load());
}

}  // namespace
}  // namespace peloryn::shell::win32::test
