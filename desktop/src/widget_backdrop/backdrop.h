#pragma once
namespace peloryn::shell {
class App;
}
namespace peloryn {
// Runs the backdrop change on the main thread (at once there, else posted).
void set_widget_backdrop(shell::App& app, bool on);
void apply_widget_backdrop(shell::App& app, bool on);
}  // namespace peloryn
