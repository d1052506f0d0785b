/*
 * Work goes into a locked queue, and a message to a message-only window wakes the main thread,
 * whose window procedure drains the queue. The window finds its object through its user data;
 * close stops further posts, runs what is left and destroys the window.
 */
#include "desktop/main_thread.h"

#include <utility>

#include "desktop/window_classes.h"

namespace peloryn::shell::win32 {

namespace {

constexpr UINT WM_RUN_QUEUED = WM_APP + 1;

}  // namespace

MainThread::MainThread() : id_(std::this_thread::get_id()), thread_id_(GetCurrentThreadId()) {
  window_ = CreateWindowExW(0, register_class(DISPATCH_CLASS, procedure), L"", 0, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Without the window, window_ stays null and every post is refused.
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MainThread::~MainThread() { close(); }

void MainThread::close() {
  HWND window = nullptr;
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    window = std::exchange(window_, nullptr);
    left.swap(queue_);
  }
  // Run outside the lock; a post made by this work is refused, since window_ is already null.
  for (auto& work : left) work();
  if (window != nullptr) DestroyWindow(window);
}

bool MainThread::post(std::function<void()> work) const {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) return false;
  const bool first = queue_.empty();
  queue_.push_back(std::move(work));
  // One message drains the whole queue; a further one is only needed when
  // the queue was empty.
  if (first && !PostMessageW(window_, WM_RUN_QUEUED, 0, 0)) {
    // Undone so that work reported as dropped never runs.
    queue_.pop_back();
    return false;
  }
  return true;
}

void MainThread::run_queued() const {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Unlocked, so the work may post more; those run in this same loop.
    work();
  }
}

LRESULT CALLBACK MainThread::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_RUN_QUEUED) {
    if (const auto* self =
            reinterpret_cast<const MainThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      self->run_queued();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace peloryn::shell::win32
