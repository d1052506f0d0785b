#pragma once
// The task runtime every backend shares: worker threads plus a timer queue
// on an injectable clock. Tests drive a ManualTimerClock instead of waiting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "peloryn/shell/tasks.h"

namespace peloryn::shell {

// Time as milliseconds since an arbitrary start. A clock that moves only
// when told (a manual clock) announces each move to its listeners; a real
// clock has none and is waited on.
class TimerClock {
 public:
  using Listener = std::function<void()>;
  virtual ~TimerClock() = default;
  virtual std::chrono::milliseconds now() const = 0;
  // A manual clock keeps the listener and answers its id; a real clock
  // answers none, and the caller waits for deadlines itself.
  virtual std::optional<std::uint64_t> subscribe(Listener listener) = 0;
  virtual void unsubscribe(std::uint64_t id) = 0;
};

class SteadyTimerClock final : public TimerClock {
 public:
  std::chrono::milliseconds now() const override;
  std::optional<std::uint64_t> subscribe(Listener) override { return std::nullopt; }
  void unsubscribe(std::uint64_t) override {}
};

class ManualTimerClock final : public TimerClock {
 public:
  std::chrono::milliseconds now() const override;
  std::optional<std::uint64_t> subscribe(Listener listener) override;
  void unsubscribe(std::uint64_t id) override;
  // Moves time forward; timers that fall due are handed to their workers
  // before this returns.
  void advance(std::chrono::milliseconds step);

 private:
  mutable std::mutex mutex_;
  std::mutex calling_mutex_;  // held while listeners run, so unsubscribe waits for them
  std::chrono::milliseconds now_{0};
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Listener>> listeners_;
};

// How many tasks may wait on the outside at once; more wait their turn.
inline constexpr std::size_t DEFAULT_BLOCKING_WORKERS = 4;

class TaskPool final : public TaskRuntime {
 public:
  TaskPool(std::size_t workers, std::shared_ptr<TimerClock> clock,
           std::size_t blocking_workers = DEFAULT_BLOCKING_WORKERS);
  ~TaskPool() override;
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(Task task) override;
  void spawn_after(std::chrono::milliseconds delay, Task task) override;
  void spawn_blocking(Task task) override;

  const std::shared_ptr<TimerClock>& clock() const { return clock_; }
  // Timers not yet due, tasks waiting for a worker, tasks running now; the
  // last two count both kinds of worker.
  std::size_t pending_timers() const;
  std::size_t queued_tasks() const;
  std::size_t busy_workers() const;
  // Blocks until no task is queued or running (timers not yet due don't
  // count); false when the timeout passed first.
  bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

 private:
  // The tasks of one kind of worker and the signal that one is there.
  struct Lane {
    std::deque<Task> ready;
    std::condition_variable work_ready;
  };
  void push(Lane& lane, Task task);
  bool idle_locked() const;
  void worker_loop(Lane& lane);
  void timer_loop();
  void release_due_timers_locked();

  std::shared_ptr<TimerClock> clock_;
  std::optional<std::uint64_t> subscription_;
  mutable std::mutex mutex_;
  Lane general_;
  Lane blocking_;
  std::condition_variable timers_changed_;
  mutable std::condition_variable idle_;
  std::multimap<std::chrono::milliseconds, Task> timers_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread timer_thread_;
};

}  // namespace peloryn::shell
