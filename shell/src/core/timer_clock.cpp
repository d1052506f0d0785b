/*
 * Supplies the two clocks TaskPool can use, both counting in milliseconds. SteadyTimerClock reads
 * the steady clock. ManualTimerClock only moves when advance is called, and then calls every
 * subscribed listener.
 */
#include <vector>

#include "peloryn/shell/task_pool.h"

namespace peloryn::shell {

std::chrono::milliseconds SteadyTimerClock::now() const {
  // The epoch of the steady clock is unspecified, so only differences between these values mean
  // anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::milliseconds ManualTimerClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::optional<std::uint64_t> ManualTimerClock::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_id_++;
  listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void ManualTimerClock::unsubscribe(std::uint64_t id) {
  // Taking calling_mutex_ waits for any advance in progress to finish its listener calls. Once
  // this returns, the removed listener is not running and will not be called.
  std::lock_guard calling(calling_mutex_);
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void ManualTimerClock::advance(std::chrono::milliseconds step) {
  std::lock_guard calling(calling_mutex_);
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(mutex_);
    now_ += step;
    // Listeners are copied under mutex_ and called after it is released, so a listener may call
    // now() without deadlock.
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) (*listener)();
}

}  // namespace peloryn::shell
