#include "main_thread.h"

#include <memory>

#include <glib.h>

namespace peloryn::shell::gtk {

namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) {
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_work(gpointer data) { std::unique_ptr<Work> owned(static_cast<Work*>(data)); }

}  // namespace

void MainThread::post(std::function<void()> work) {
  // Always queued: g_main_context_invoke would run the work on the calling
  // thread whenever the loop does not hold the context (before it runs).
  auto owned = std::make_unique<Work>(std::move(work));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, owned.release(), drop_work);
}

}  // namespace peloryn::shell::gtk
