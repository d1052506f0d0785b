#pragma once
// The Win32 main thread: the thread that made this object, whose message
// loop runs the program. Work posted from any thread runs there in the order
// it was posted, also inside modal loops (a menu, a window drag), carried by
// a message-only window of that thread.

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

#include <windows.h>

#include "peloryn/result.h"

namespace peloryn::shell::win32 {

class MainThread {
 public:
  // The calling thread becomes the main thread.
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == id_; }
  DWORD thread_id() const { return thread_id_; }

  // Queues the work; safe from any thread. False when the queue's window is
  // gone and the work is dropped.
  bool post(std::function<void()> work) const;

  // Runs the work on the main thread: at once when already there, else
  // posted and waited for.
  template <class T>
  T call(std::function<T()> work) const {
    if (is_current()) return work();
    std::promise<T> answer;
    std::future<T> future = answer.get_future();
    if (!post([&work, &answer] { answer.set_value(work()); })) return work_dropped<T>();
    return future.get();
  }

  // Runs what is queued now (the message of the window does the same).
  void run_queued() const;

  // Main thread, at the end: what is queued still runs, later posts are
  // refused, so that no thread waits for an answer that never comes.
  void close();

 private:
  template <class T>
  static T work_dropped() {
    if constexpr (std::is_constructible_v<T, Error>) {
      return T(Error{"the main thread has ended"});
    } else {
      return T{};
    }
  }
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  std::thread::id id_;
  DWORD thread_id_;
  HWND window_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::deque<std::function<void()>> queue_;
};

}  // namespace peloryn::shell::win32
