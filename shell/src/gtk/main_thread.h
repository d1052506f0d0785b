#pragma once
// The GTK main thread: work posted to its main context from any thread, and
// calls that run there and hand their answer back to the caller.

#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace peloryn::shell::gtk {

class MainThread {
 public:
  // The calling thread becomes the main thread.
  MainThread() : id_(std::this_thread::get_id()) {}

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Queues the work on the default main context; safe from any thread.
  static void post(std::function<void()> work);

  // Runs the work on the main thread: at once when already there, else
  // posted and waited for.
  template <class T>
  T call(std::function<T()> work) const {
    if (is_current()) return work();
    std::promise<T> answer;
    std::future<T> future = answer.get_future();
    post([&work, &answer] {
      T value = work();
      handed_over(&answer);
      answer.set_value(std::move(value));
    });
    future.wait();
    taken_over(&answer);
    return future.get();
  }

  // Tell a ThreadSanitizer build of an ordering between threads that it
  // can't see (GLib's locks, the futex under std::future): what one thread
  // did before handed_over(x) comes before what another does after
  // taken_over(x). Nothing in other builds.
  static void handed_over(const void* address);
  static void taken_over(const void* address);

 private:
  std::thread::id id_;
};

}  // namespace peloryn::shell::gtk
