#pragma once
#include <memory>
#include "peloryn/result.h"
namespace peloryn::shell {
class App;
class Window;
}
namespace peloryn {
struct Settings;
struct AppState;
Status setup_app(shell::App& app);
void place_widget(shell::Window& widget, const Settings& settings);
// The AppState that the setup step put into the managed state; its absence
// is an unrecoverable error.
std::shared_ptr<AppState> managed_app_state(shell::App& app);
// Brings the start-at-login entry in line with `wanted`; a failed query
// enables it when wanted. Every failure is dropped.
void sync_autostart(shell::App& app, bool wanted);
}  // namespace peloryn
