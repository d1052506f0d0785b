/*
 * Exposes the dispatcher, which answers false for unknown names, and the city page opener.
 */
#pragma once
#include "peloryn/shell/commands.h"
namespace peloryn {
bool dispatch_command(shell::App& app, shell::CommandCall& call);
void show_city_page(shell::App& app);
}  // namespace peloryn
