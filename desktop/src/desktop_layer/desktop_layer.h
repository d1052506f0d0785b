#pragma once
namespace peloryn::shell {
class App;
class Window;
}
namespace peloryn {
// Keeps the widget on the desktop beneath all other windows.
void attach_desktop_layer(shell::App& app, shell::Window& widget);
}  // namespace peloryn
