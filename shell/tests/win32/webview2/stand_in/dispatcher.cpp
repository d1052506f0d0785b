/*
 * Runs queued callbacks on the thread that made the Dispatcher. post appends work under a mutex
 * and posts RUN_QUEUED to a message-only window. When that thread's message loop delivers the
 * message, window_procedure finds the Dispatcher through the window's user data and drains the
 * queue. Work therefore runs only while the creating thread pumps messages, and never inside post
 * itself.
 */
#include "dispatcher.h"

namespace peloryn::shell::win32::wv2::stand_in {

namespace {

constexpr UINT RUN_QUEUED = WM_APP + 1;
constexpr wchar_t CLASS_NAME[] = L"PelorynStandInDispatcher";

// Finds the module that contains this function, meaning the DLL rather than the executable,
// without adding a reference to it, so the class is registered and unregistered under the DLL's
// instance.
HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&this_module), &module);
  return module;
}

}  // namespace

Dispatcher::Dispatcher() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = this_module();
  window_class.lpszClassName = CLASS_NAME;
  RegisterClassW(&window_class);
  // HWND_MESSAGE makes a message-only window that is never shown and exists only to receive the
  // posted RUN_QUEUED messages.
  window_ = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, this_module(),
                            nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Dispatcher::~Dispatcher() {
  if (window_ != nullptr) DestroyWindow(window_);
  // A DLL's classes outlive it unless it removes them.
  UnregisterClassW(CLASS_NAME, this_module());
}

void Dispatcher::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // The message is posted after the lock is released. Each post sends one message, but run_queued
  // drains everything, so a later message can find the queue empty and return at once.
  PostMessageW(window_, RUN_QUEUED, 0, 0);
}

void Dispatcher::clear() {
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void Dispatcher::run_queued() {
  // Each item is taken under the lock and run outside it. Work can therefore call post, which
  // appends to this same loop, or clear without deadlocking.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

LRESULT CALLBACK Dispatcher::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == RUN_QUEUED) {
    // The user data is null until the constructor's SetWindowLongPtrW runs; before that, the
    // message is simply consumed.
    if (auto* self = reinterpret_cast<Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      self->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace peloryn::shell::win32::wv2::stand_in
