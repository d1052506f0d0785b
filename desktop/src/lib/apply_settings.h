#pragma once
#include "settings_model/settings_model.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
// The one path through which every settings change is applied.
void apply_settings(shell::App& app, Settings input);
// Runs the backdrop change on the main thread (at once there, else posted).
void set_widget_backdrop(shell::App& app, bool on);
void apply_widget_backdrop(shell::App& app, bool on);
}  // namespace peloryn
