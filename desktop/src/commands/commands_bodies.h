#pragma once
// The bodies of the page commands. Each reads its own arguments and
// answers a JSON value or an error text; the dispatcher decides the thread.

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/commands.h"
#include "settings_model/settings_model.h"

namespace peloryn::commands {

using Answer = Result<nlohmann::json>;
// An answer that is JSON text already, handed to the page as it is.
using TextAnswer = Result<shell::JsonText>;

// Task commands.
Answer get_times(shell::App& app, const shell::CommandCall& call);
Answer preview_times(shell::App& app, const shell::CommandCall& call);
Answer locate(shell::App& app, const shell::CommandCall& call);
TextAnswer city_index(shell::App& app, const shell::CommandCall& call);
Answer open_city_page(shell::App& app, const shell::CommandCall& call);
Answer open_settings(shell::App& app, const shell::CommandCall& call);
Answer save_settings(shell::App& app, const shell::CommandCall& call);

// Inline commands, on the main thread.
Answer get_settings(shell::App& app, const shell::CommandCall& call);
Answer set_expanded(shell::App& app, const shell::CommandCall& call);
Answer install_update(shell::App& app, const shell::CommandCall& call);
Answer app_info(shell::App& app, const shell::CommandCall& call);
Answer fit_widget(shell::App& app, const shell::CommandCall& call);

// A `settings` argument read as the settings reader reads a value.
Result<Settings> settings_arg(const shell::CommandCall& call);

}  // namespace peloryn::commands
