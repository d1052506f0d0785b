// Where the widget window goes at start: its saved position when a monitor
// still shows it, else the top-right corner of its current monitor.

#include "widget_window/place_widget.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "peloryn/shell/window.h"
#include "settings_model/settings_model.h"

namespace peloryn {

namespace {

constexpr double DEFAULT_MARGIN = 24;  // logical pixels
constexpr double DEFAULT_WIDTH = 300;  // logical pixels

// Toward zero, saturating at the 32-bit limits, not-a-number as 0.
std::int32_t to_i32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  if (value <= low) return std::numeric_limits<std::int32_t>::min();
  if (value >= high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// A saved corner may sit a little left of or above a work area, but enough
// of the widget must stay inside it to be grabbed. 64-bit sums keep edges
// near the 32-bit limits from wrapping.
bool shows_saved_corner(const shell::Rect& area, Position pos) {
  const std::int64_t x = pos.x;
  const std::int64_t y = pos.y;
  return x >= std::int64_t{area.x} - 40 && y >= std::int64_t{area.y} - 20 &&
         x < std::int64_t{area.x} + area.width - 60 && y < std::int64_t{area.y} + area.height - 40;
}

bool saved_corner_visible(const shell::Window& widget, Position pos) {
  const auto monitors = widget.available_monitors();
  if (!monitors) return false;
  for (const shell::Monitor& monitor : monitors.value()) {
    if (shows_saved_corner(monitor.work_area, pos)) return true;
  }
  return false;
}

std::optional<shell::Monitor> placement_monitor(const shell::Window& widget) {
  auto current = widget.current_monitor();
  if (current) return current.value();
  auto primary = widget.primary_monitor();
  if (primary) return primary.value();
  return std::nullopt;
}

shell::PhysicalPosition default_corner(const shell::Monitor& monitor) {
  const double s = monitor.scale_factor;
  const std::int32_t m = to_i32(s * DEFAULT_MARGIN);
  const std::int32_t w = to_i32(s * DEFAULT_WIDTH);
  const shell::Rect& area = monitor.work_area;
  // Wrapping 32-bit arithmetic, as the window system's own coordinates do.
  const auto x = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(area.x) + static_cast<std::uint32_t>(area.width) -
      (static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(m)));
  const auto y =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(area.y) + static_cast<std::uint32_t>(m));
  return {x, y};
}

}  // namespace

void place_widget(shell::Window& widget, const Settings& settings) {
  const auto monitor = placement_monitor(widget);
  if (!monitor) return;  // stays where the configuration put it
  shell::PhysicalPosition target = default_corner(*monitor);
  if (settings.pos && saved_corner_visible(widget, *settings.pos)) {
    target = {settings.pos->x, settings.pos->y};
  }
  (void)widget.set_outer_position(target);
}

}  // namespace peloryn
