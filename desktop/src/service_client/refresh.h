#pragma once
#include <string>

#include "service_client/service_client.h"
#include "settings_model/settings_model.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
bool refresh_times(shell::App& app, const Settings& settings);
void refresh_after_change(shell::App& app, Settings settings);  // starts a detached task
void times_refresh_loop(shell::App& app);                       // starts the loop's first pass
// Starts a detached task that asks the service for one month and tells the
// widget ("times-updated") only once a copy younger than `max_age` is kept.
void refresh_month_behind(shell::App& app, Settings settings, std::string month, Age max_age);
}  // namespace peloryn
