#include "main_thread.h"

#include <memory>

#include <glib.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace peloryn::shell::gtk {

// The main context's queue orders a post before its run with GLib's own
// locks, which ThreadSanitizer can't see in the uninstrumented library.
void MainThread::handed_over(const void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(address));
#else
  (void)address;
#endif
}

void MainThread::taken_over(const void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(address));
#else
  (void)address;
#endif
}

namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) {
  MainThread::taken_over(data);
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_work(gpointer data) {
  MainThread::taken_over(data);
  std::unique_ptr<Work> owned(static_cast<Work*>(data));
}

}  // namespace

void MainThread::post(std::function<void()> work) {
  // Always queued: g_main_context_invoke would run the work on the calling
  // thread whenever the loop does not hold the context (before it runs).
  auto owned = std::make_unique<Work>(std::move(work));
  handed_over(owned.get());
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, owned.release(), drop_work);
}

}  // namespace peloryn::shell::gtk
