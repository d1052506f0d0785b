#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include "settings_model/settings_model.h"
namespace peloryn::shell {
class App;
struct WindowEvent;
}  // namespace peloryn::shell
namespace peloryn {
// The position that fit_widget just asked the widget to take.
struct PendingMove {
  std::mutex mutex;
  std::optional<Position> value;
};
extern PendingMove PENDING_MOVE;
void fit_widget(shell::App& app, double width, double height, bool expanded);
void on_widget_window_event(shell::App& app, const shell::WindowEvent& event);
}  // namespace peloryn
