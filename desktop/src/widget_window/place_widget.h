#pragma once
namespace peloryn::shell {
class Window;
}
namespace peloryn {
struct Settings;
// Puts the widget at its saved position when a monitor still shows it, else
// at the top-right corner of its current monitor.
void place_widget(shell::Window& widget, const Settings& settings);
}  // namespace peloryn
