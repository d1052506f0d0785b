// Gives the widget window the size its page asks for, lifting it near the
// bottom of the screen while expanded and putting it back when it collapses.

#include "widget_window/widget_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "app_state/app_state.h"
#include "app_state/events.h"
#include "peloryn/shell/app.h"

namespace peloryn {

PendingMove PENDING_MOVE;

namespace {

constexpr double MIN_WIDTH = 200;
constexpr double MAX_WIDTH = 480;
constexpr double MIN_HEIGHT = 60;
constexpr double MAX_HEIGHT = 900;

// Nearest, halves away from zero, saturating at the 32-bit limits.
std::int32_t rounded_i32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

// Raised to the lower bound first, then lowered to the upper one.
double clamp_to(double value, double low, double high) {
  return std::min(std::max(value, low), high);
}

std::int32_t expanded_top(AppState& state, std::int32_t top, const shell::Rect& area,
                          std::int32_t height) {
  std::lock_guard lock(state.expand_anchor_mutex);
  if (!state.expand_anchor) state.expand_anchor = top;
  const std::int64_t anchor = *state.expand_anchor;
  // 64-bit sums: a saturated height must not wrap the bottom edge.
  const std::int64_t lowest_top = std::int64_t{area.y} + area.height - height;
  return static_cast<std::int32_t>(std::max(std::min(lowest_top, anchor), std::int64_t{area.y}));
}

std::optional<std::int32_t> collapsed_top(AppState& state) {
  std::lock_guard lock(state.expand_anchor_mutex);
  return std::exchange(state.expand_anchor, std::nullopt);
}

void move_to_top(shell::Window& widget, shell::PhysicalPosition from, std::int32_t top) {
  const shell::PhysicalPosition target{from.x, top};
  {
    std::lock_guard lock(PENDING_MOVE.mutex);
    PENDING_MOVE.value = Position{target.x, target.y};
  }
  // No lock is held here: the move event may arrive inside this call.
  (void)widget.set_outer_position(target);
}

}  // namespace

void fit_widget(shell::App& app, double width, double height, bool expanded) {
  const auto widget = app.window(WIDGET_LABEL);
  if (!widget) return;
  width = clamp_to(width, MIN_WIDTH, MAX_WIDTH);
  height = clamp_to(height, MIN_HEIGHT, MAX_HEIGHT);
  (void)widget->set_inner_size({width, height});

  const auto position = widget->outer_position();
  const auto monitor = widget->current_monitor();
  const auto scale = widget->scale_factor();
  if (!position || !monitor || !monitor.value() || !scale) return;
  const shell::Rect& area = monitor.value()->work_area;
  const shell::PhysicalPosition from = position.value();

  const auto state = managed_app_state(app);
  const std::optional<std::int32_t> target =
      expanded
          ? std::optional(expanded_top(*state, from.y, area, rounded_i32(height * scale.value())))
          : collapsed_top(*state);
  if (target && *target != from.y) move_to_top(*widget, from, *target);
}

}  // namespace peloryn
