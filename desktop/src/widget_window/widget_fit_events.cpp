// Tells the user's moves of the widget from the program's own and saves
// where the user put it.

#include <mutex>
#include <system_error>
#include <thread>

#include "app_state/app_state.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/fatal.h"
#include "widget_window/position_saver.h"
#include "widget_window/widget_fit.h"

namespace peloryn {

namespace {

bool is_own_move(const Position& reached) {
  std::lock_guard lock(PENDING_MOVE.mutex);
  if (PENDING_MOVE.value != reached) return false;
  PENDING_MOVE.value.reset();
  return true;
}

void start_saver(shell::App& app) {
  try {
    std::thread([&app] { debounced_save(app); }).detach();
  } catch (const std::system_error& error) {
    shell::fatal(error.what());
  }
}

}  // namespace

void on_widget_window_event(shell::App& app, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::moved) return;
  const Position reached{event.position.x, event.position.y};
  // The pending position is let go of either way; only the user's moves are
  // saved, so the program's own (its placement, a fit, showing the window)
  // never are, also when the window system put the window elsewhere.
  if (is_own_move(reached) || !event.by_user) return;

  const auto state = managed_app_state(app);
  {
    std::lock_guard lock(state->expand_anchor_mutex);
    if (state->expand_anchor) state->expand_anchor = reached.y;
  }
  {
    std::lock_guard lock(state->settings_mutex);
    state->settings.pos = reached;
  }
  LAST_MOVE_MS.exchange(now_ms());
  // One saver waits for a whole drag; it sees the later moves by LAST_MOVE_MS.
  if (!SAVE_PENDING.exchange(true)) start_saver(app);
}

}  // namespace peloryn
