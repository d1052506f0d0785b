#pragma once
#include "settings_model/settings_model.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
bool refresh_times(shell::App& app, const Settings& settings);
void refresh_after_change(shell::App& app, Settings settings);  // starts a detached task
void times_refresh_loop(shell::App& app);                       // starts the loop's first pass
}  // namespace peloryn
