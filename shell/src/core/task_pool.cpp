#include "peloryn/shell/task_pool.h"

namespace peloryn::shell {

TaskPool::TaskPool(std::size_t workers, std::shared_ptr<TimerClock> clock)
    : clock_(std::move(clock)) {
  subscription_ = clock_->subscribe([this] {
    std::lock_guard lock(mutex_);
    release_due_timers_locked();
  });
  const std::size_t count = workers == 0 ? 1 : workers;
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { worker_loop(); });
  // A real clock is waited on; a manual one tells us when it moves.
  if (!subscription_) timer_thread_ = std::thread([this] { timer_loop(); });
}

TaskPool::~TaskPool() {
  if (subscription_) clock_->unsubscribe(*subscription_);
  std::deque<Task> dropped_ready;
  std::multimap<std::chrono::milliseconds, Task> dropped_timers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped_ready.swap(ready_);
    dropped_timers.swap(timers_);
  }
  work_ready_.notify_all();
  timers_changed_.notify_all();
  for (auto& worker : workers_) worker.join();
  if (timer_thread_.joinable()) timer_thread_.join();
}

void TaskPool::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    ready_.push_back(std::move(task));
  }
  work_ready_.notify_one();
}

void TaskPool::spawn_after(std::chrono::milliseconds delay, Task task) {
  if (delay <= std::chrono::milliseconds::zero()) {
    spawn(std::move(task));
    return;
  }
  const auto deadline = clock_->now() + delay;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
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
  return ready_.size();
}

std::size_t TaskPool::busy_workers() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool TaskPool::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return ready_.empty() && running_ == 0; });
}

void TaskPool::release_due_timers_locked() {
  const auto now = clock_->now();
  bool released = false;
  while (!timers_.empty() && timers_.begin()->first <= now) {
    ready_.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
    released = true;
  }
  if (released) work_ready_.notify_all();
}

void TaskPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
    if (stopping_) return;
    Task task = std::move(ready_.front());
    ready_.pop_front();
    ++running_;
    lock.unlock();
    task();
    task = nullptr;  // the task's captures die outside the lock, too
    lock.lock();
    --running_;
    if (ready_.empty() && running_ == 0) idle_.notify_all();
  }
}

void TaskPool::timer_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    release_due_timers_locked();
    if (timers_.empty()) {
      timers_changed_.wait(lock);
    } else {
      const auto wait = timers_.begin()->first - clock_->now();
      timers_changed_.wait_for(lock, wait);
    }
  }
}

}  // namespace peloryn::shell
