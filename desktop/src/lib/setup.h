#pragma once
#include "peloryn/result.h"
namespace peloryn::shell {
class App;
class Window;
}
namespace peloryn {
struct Settings;
Status setup_app(shell::App& app);
void place_widget(shell::Window& widget, const Settings& settings);
}  // namespace peloryn
