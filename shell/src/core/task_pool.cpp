/*
 * Runs tasks on two worker lanes, general and blocking, which share one mutex and one running
 * count. Delayed tasks wait in timers_, ordered by deadline, until a release moves the due ones
 * onto the general lane. A clock that accepts a subscription drives releases through its callback.
 * Otherwise a dedicated thread sleeps until the next deadline. The destructor stops the lanes and
 * discards every queued or pending task without running it.
 */
#include "peloryn/shell/task_pool.h"

namespace peloryn::shell {

TaskPool::TaskPool(std::size_t workers, std::shared_ptr<TimerClock> clock,
                   std::size_t blocking_workers)
    : clock_(std::move(clock)) {
  // A clock that returns no subscription id gets the timer thread below instead.
  subscription_ = clock_->subscribe([this] {
    std::lock_guard lock(mutex_);
    release_due_timers_locked();
  });
  // A count of zero still yields one worker per lane, so queued tasks always have a thread.
  const std::size_t general = workers == 0 ? 1 : workers;
  const std::size_t blocking = blocking_workers == 0 ? 1 : blocking_workers;
  workers_.reserve(general + blocking);
  for (std::size_t i = 0; i < general; ++i)
    workers_.emplace_back([this] { worker_loop(general_); });
  for (std::size_t i = 0; i < blocking; ++i) {
    workers_.emplace_back([this] { worker_loop(blocking_); });
  }
  // A real clock is waited on; a manual one tells us when it moves.
  if (!subscription_) timer_thread_ = std::thread([this] { timer_loop(); });
}

TaskPool::~TaskPool() {
  // Unsubscribing first stops the clock from calling into a pool that is being torn down.
  if (subscription_) clock_->unsubscribe(*subscription_);
  std::deque<Task> dropped_general;
  std::deque<Task> dropped_blocking;
  // The discarded tasks are moved out under the lock and destroyed only when the destructor
  // returns, after the joins, so their captures are never destroyed under the mutex.
  std::multimap<std::chrono::milliseconds, Task> dropped_timers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped_general.swap(general_.ready);
    dropped_blocking.swap(blocking_.ready);
    dropped_timers.swap(timers_);
  }
  general_.work_ready.notify_all();
  blocking_.work_ready.notify_all();
  timers_changed_.notify_all();
  for (auto& worker : workers_) worker.join();
  if (timer_thread_.joinable()) timer_thread_.join();
}

void TaskPool::push(Lane& lane, Task task) {
  {
    std::lock_guard lock(mutex_);
    // After shutdown begins, new tasks are dropped silently.
    if (stopping_) return;
    lane.ready.push_back(std::move(task));
  }
  lane.work_ready.notify_one();
}

void TaskPool::spawn(Task task) { push(general_, std::move(task)); }

void TaskPool::spawn_blocking(Task task) { push(blocking_, std::move(task)); }

void TaskPool::spawn_after(std::chrono::milliseconds delay, Task task) {
  // A zero or negative delay skips the timer queue and runs as an ordinary spawn.
  if (delay <= std::chrono::milliseconds::zero()) {
    spawn(std::move(task));
    return;
  }
  const auto deadline = clock_->now() + delay;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // The multimap keeps tasks sorted by deadline, and equal deadlines keep their insertion order.
    timers_.emplace(deadline, std::move(task));
  }
  timers_changed_.notify_one();
}

std::size_t TaskPool::pending_timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::size_t TaskPool::queued_tasks() const {
  std::lock_guard lock(mutex_);
  return general_.ready.size() + blocking_.ready.size();
}

std::size_t TaskPool::busy_workers() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool TaskPool::idle_locked() const {
  return general_.ready.empty() && blocking_.ready.empty() && running_ == 0;
}

bool TaskPool::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return idle_locked(); });
}

void TaskPool::release_due_timers_locked() {
  const auto now = clock_->now();
  bool released = false;
  // Example: with timers at 100 and 250 and now at 200, only the first moves to the general lane.
  // The one at 250 waits for a later release.
  while (!timers_.empty() && timers_.begin()->first <= now) {
    general_.ready.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
    released = true;
  }
  if (released) general_.work_ready.notify_all();
}

void TaskPool::worker_loop(Lane& lane) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Workers return as soon as stopping_ is set, so a task already running finishes but no queued
    // task starts after that.
    lane.work_ready.wait(lock, [this, &lane] { return stopping_ || !lane.ready.empty(); });
    if (stopping_) return;
    Task task = std::move(lane.ready.front());
    lane.ready.pop_front();
    ++running_;
    lock.unlock();
    task();
    task = nullptr;  // the task's captures die outside the lock, too
    lock.lock();
    --running_;
    // This wakes wait_idle only when both queues are empty and no task is running.
    if (idle_locked()) idle_.notify_all();
  }
}

void TaskPool::timer_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    release_due_timers_locked();
    if (timers_.empty()) {
      // With no timers, the thread sleeps until spawn_after or the destructor notifies.
      timers_changed_.wait(lock);
    } else {
      // This wait can end early because of a notification or a spurious wakeup. The loop then
      // re-checks for due timers either way.
      const auto wait = timers_.begin()->first - clock_->now();
      timers_changed_.wait_for(lock, wait);
    }
  }
}

}  // namespace peloryn::shell
