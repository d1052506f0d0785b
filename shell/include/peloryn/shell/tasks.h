#pragma once
// The task runtime: a small pool of worker threads and a timer queue.
// A task waiting on a timer holds no worker, so a loop that sleeps six
// hours costs nothing while it sleeps. Loops are written as a task that
// schedules its next pass with `spawn_after`.
//
// Work that may wait long on something outside the process (a request to
// the service) goes to `spawn_blocking`: it runs on workers of its own, so
// that however long such calls hang, the other tasks never queue behind
// them.

#include <chrono>
#include <functional>

namespace peloryn::shell {

class TaskRuntime {
 public:
  using Task = std::function<void()>;
  virtual ~TaskRuntime() = default;

  // Runs the task on a worker as soon as one is free; detached.
  virtual void spawn(Task task) = 0;
  // Runs the task on a worker once `delay` has passed on the runtime's clock.
  virtual void spawn_after(std::chrono::milliseconds delay, Task task) = 0;
  // Runs the task on one of the workers kept for blocking work, in turn
  // with the other blocking tasks; detached.
  virtual void spawn_blocking(Task task) = 0;
};

}  // namespace peloryn::shell
