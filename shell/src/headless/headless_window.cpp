/*
 * A HeadlessWindow keeps only its definition. Its changing state lives in a WindowRecord inside
 * the shared HeadlessState, keyed by the window's address; the constructor adds the record and the
 * destructor removes it. Each public operation runs check first: it journals the call, applies the
 * per-window failure switch and refuses closed windows. The operation then reads or changes the
 * record under the mutex. Moves and close hand the event handlers to the main-thread queue, so the
 * handlers run on a later pump, outside the mutex. The test setters and getters skip check.
 */
#include <string>

#include "headless_state.h"

namespace peloryn::shell {

namespace {

// The rectangle is half-open. With x 0 and width 1920, a point at 1919 is inside and a point at
// 1920 is not.
bool contains(const Rect& rect, PhysicalPosition point) {
  return point.x >= rect.x && point.y >= rect.y && point.x < rect.x + rect.width &&
         point.y < rect.y + rect.height;
}

}  // namespace

// The window starts focused only if the definition makes it both visible and focused. The record
// exists before create_window puts the window in the map.
HeadlessWindow::HeadlessWindow(std::shared_ptr<HeadlessState> state, WindowDefinition definition,
                               PhysicalPosition position)
    : state_(std::move(state)), definition_(std::move(definition)) {
  WindowRecord record;
  record.inner_size = definition_.inner_size;
  record.position = position;
  record.visible = definition_.visible;
  record.focused = definition_.visible && definition_.focused;
  std::lock_guard lock(state_->mutex);
  state_->window_records.emplace(this, std::move(record));
}

// Locks the state mutex, so the last reference must never be dropped while that mutex is held.
HeadlessWindow::~HeadlessWindow() {
  std::lock_guard lock(state_->mutex);
  state_->window_records.erase(this);
}

// The per-window switch is tested before the closed flag, so an operation switched to fail reports
// that failure even on a closed window. at() throws if the record is missing.
Status HeadlessWindow::check(WindowOperation operation, std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  state_->journal.push_back("window " + definition_.label + " " + std::string(name));
  const WindowRecord& record = state_->window_records.at(this);
  if (record.failing.count(operation) != 0) {
    return Error{"headless: " + std::string(name) + " failed"};
  }
  if (record.closed) return Error{"headless: the window is closed"};
  return {};
}

// The caller must already hold the state mutex. The first monitor in list order whose work area
// contains the point wins; a point outside every work area gives nullopt.
std::optional<Monitor> HeadlessWindow::monitor_at(PhysicalPosition position) const {
  for (const Monitor& monitor : state_->monitors) {
    if (contains(monitor.work_area, position)) return monitor;
  }
  return std::nullopt;
}

// No check runs here, so moves also apply to closed windows. The handlers are copied under the
// lock and called later on the main thread. With no handlers, nothing is queued.
void HeadlessWindow::move_to(PhysicalPosition position, bool by_user) {
  std::vector<std::shared_ptr<WindowEventHandler>> handlers;
  {
    std::lock_guard lock(state_->mutex);
    WindowRecord& record = state_->window_records.at(this);
    record.position = position;
    handlers = record.handlers;
  }
  if (handlers.empty()) return;
  const WindowEvent event{WindowEvent::Kind::moved, position, by_user};
  state_->post([handlers, event] {
    for (const auto& handler : handlers) (*handler)(event);
  });
}

// No event is sent for a size change.
Status HeadlessWindow::set_inner_size(LogicalSize size) {
  if (auto status = check(WindowOperation::set_inner_size, "set_inner_size"); !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).inner_size = size;
  return {};
}

Result<PhysicalPosition> HeadlessWindow::outer_position() const {
  if (auto status = check(WindowOperation::outer_position, "outer_position"); !status) {
    return Error{status.error()};
  }
  return position();
}

Status HeadlessWindow::set_outer_position(PhysicalPosition position) {
  if (auto status = check(WindowOperation::set_outer_position, "set_outer_position"); !status) {
    return status;
  }
  move_to(position, /*by_user=*/false);
  return {};
}

// Falls back to 1.0 when the position lies outside every monitor's work area.
Result<double> HeadlessWindow::scale_factor() const {
  if (auto status = check(WindowOperation::scale_factor, "scale_factor"); !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  const auto monitor = monitor_at(state_->window_records.at(this).position);
  return monitor ? monitor->scale_factor : 1.0;
}

Result<std::optional<Monitor>> HeadlessWindow::current_monitor() const {
  if (auto status = check(WindowOperation::current_monitor, "current_monitor"); !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  return monitor_at(state_->window_records.at(this).position);
}

Result<std::optional<Monitor>> HeadlessWindow::primary_monitor() const {
  if (auto status = check(WindowOperation::primary_monitor, "primary_monitor"); !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  // The first monitor counts as primary, the same choice the app makes when centring.
  if (state_->monitors.empty()) return std::optional<Monitor>{};
  return std::optional<Monitor>(state_->monitors.front());
}

Result<std::vector<Monitor>> HeadlessWindow::available_monitors() const {
  if (auto status = check(WindowOperation::available_monitors, "available_monitors"); !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  return state_->monitors;
}

// Showing a window does not focus it.
Status HeadlessWindow::show() {
  if (auto status = check(WindowOperation::show, "show"); !status) return status;
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).visible = true;
  return {};
}

// Hiding a window also clears its focus.
Status HeadlessWindow::hide() {
  if (auto status = check(WindowOperation::hide, "hide"); !status) return status;
  std::lock_guard lock(state_->mutex);
  WindowRecord& record = state_->window_records.at(this);
  record.visible = false;
  record.focused = false;
  return {};
}

// The record stays in place marked closed, so every later checked operation, including a second
// close, fails. The handlers are moved out, so later moves find none.
Status HeadlessWindow::close() {
  if (auto status = check(WindowOperation::close, "close"); !status) return status;
  std::vector<std::shared_ptr<WindowEventHandler>> handlers;
  std::shared_ptr<HeadlessWindow> keep;
  {
    std::lock_guard lock(state_->mutex);
    WindowRecord& record = state_->window_records.at(this);
    record.closed = true;
    record.visible = false;
    record.focused = false;
    handlers = std::move(record.handlers);
    // The map entry is removed only if it is this object. keep may hold the last reference, and
    // the destructor locks this same mutex.
    const auto it = state_->windows.find(definition_.label);
    if (it != state_->windows.end() && it->second.get() == this) {
      keep = std::move(it->second);  // dies outside the lock
      state_->windows.erase(it);
    }
  }
  if (!handlers.empty()) {
    // The destroyed event is delivered on a later pump of the main-thread queue.
    state_->post([handlers] {
      for (const auto& handler : handlers)
        (*handler)(WindowEvent{WindowEvent::Kind::destroyed, {}});
    });
  }
  return {};
}

Status HeadlessWindow::unminimize() {
  if (auto status = check(WindowOperation::unminimize, "unminimize"); !status) return status;
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).minimized = false;
  return {};
}

Status HeadlessWindow::set_focus() {
  if (auto status = check(WindowOperation::set_focus, "set_focus"); !status) return status;
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).focused = true;
  return {};
}

// The handle points at this window object itself.
Result<NativeHandle> HeadlessWindow::native_handle() const {
  if (auto status = check(WindowOperation::native_handle, "native_handle"); !status) {
    return Error{status.error()};
  }
  return NativeHandle{NativeHandle::Kind::headless, const_cast<HeadlessWindow*>(this)};
}

// The request is recorded either way. The result is true only when turning the backdrop on and the
// state says one is available; turning it off always returns false.
Result<bool> HeadlessWindow::set_backdrop(bool on) {
  if (auto status =
          check(WindowOperation::set_backdrop, on ? "set_backdrop on" : "set_backdrop off");
      !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).backdrop_requested = on;
  return on && state_->backdrop_available;
}

// Stored as shared pointers, so the handler lists copied by move_to and close share the same
// handlers.
Status HeadlessWindow::on_window_event(WindowEventHandler handler) {
  if (auto status = check(WindowOperation::on_window_event, "on_window_event"); !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  state_->window_records.at(this).handlers.push_back(
      std::make_shared<WindowEventHandler>(std::move(handler)));
  return {};
}

// These getters skip check and the journal, so they work on closed windows too.
LogicalSize HeadlessWindow::inner_size() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).inner_size;
}

PhysicalPosition HeadlessWindow::position() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).position;
}

bool HeadlessWindow::visible() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).visible;
}

bool HeadlessWindow::minimized() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).minimized;
}

bool HeadlessWindow::focused() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).focused;
}

bool HeadlessWindow::closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).closed;
}

std::optional<bool> HeadlessWindow::backdrop_requested() const {
  std::lock_guard lock(state_->mutex);
  return state_->window_records.at(this).backdrop_requested;
}

// Minimizing clears focus. Un-minimizing does not restore it.
void HeadlessWindow::set_minimized(bool minimized) {
  std::lock_guard lock(state_->mutex);
  WindowRecord& record = state_->window_records.at(this);
  record.minimized = minimized;
  if (minimized) record.focused = false;
}

// Marked as moved by the user. It skips check, so it works even on closed or failing windows.
void HeadlessWindow::simulate_move(PhysicalPosition position) {
  move_to(position, /*by_user=*/true);
}

// Changes only this window's switches. The app-wide switches are separate.
void HeadlessWindow::set_failure(WindowOperation operation, bool failing) {
  std::lock_guard lock(state_->mutex);
  auto& set = state_->window_records.at(this).failing;
  if (failing) {
    set.insert(operation);
  } else {
    set.erase(operation);
  }
}

}  // namespace peloryn::shell
