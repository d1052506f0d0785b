#pragma once
// The stand-in's asynchronous answers: work posted here runs from the
// creating thread's message loop, as the real engine's completions do.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace peloryn::shell::win32::wv2::stand_in {

class Dispatcher {
 public:
  Dispatcher();
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void post(std::function<void()> work);
  // Drops work not yet run.
  void clear();

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void run_queued();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace peloryn::shell::win32::wv2::stand_in
