#pragma once
// What every backend shares: the registration names, the start of an
// application (configured windows, then the setup hook), the page-command
// hand-over and the event-name check.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/commands.h"
#include "peloryn/shell/context.h"
#include "peloryn/shell/single_instance.h"

namespace peloryn::shell {

// The names in Registrations::order.
namespace registration {
inline constexpr std::string_view SINGLE_INSTANCE = "single-instance";
inline constexpr std::string_view NOTIFICATIONS = "notifications";
inline constexpr std::string_view AUTOSTART = "autostart";
inline constexpr std::string_view OPENER = "opener";
inline constexpr std::string_view PROCESS = "process";
inline constexpr std::string_view COMMANDS = "commands";
inline constexpr std::string_view SETUP = "setup";
}  // namespace registration

bool is_registered(const Registrations& registrations, std::string_view name);

// Runs on the main thread once the loop is ready: creates the configured
// windows in order, runs the setup hook, then serves the hand-overs of later
// launches that `launches` kept meanwhile (and those after them as they
// arrive). A window that can't be made or a failing hook is fatal ("Failed
// to setup app: ...").
void start_app(App& app, const AppContext& context, const SetupHook& setup,
               SecondLaunches& launches);

// An answer that reaches its page once; later answers are ignored. A
// backend that wants values gets text answers read into a value; one that
// passes text to its pages gets values written out once and text as it is.
using AnswerSink = std::function<void(Result<nlohmann::json>)>;
using TextAnswerSink = std::function<void(Result<JsonText>)>;
std::shared_ptr<Responder> make_responder(AnswerSink sink);
std::shared_ptr<Responder> make_text_responder(TextAnswerSink sink);

// Hands a page call to the command handler; must run on the main thread.
// A call the handler does not take is answered with the "not found" error.
void dispatch_page_call(App& app, const CommandHandler& handler, CommandCall call);

// The per-user folders after the XDG rules: config_dir is
// $XDG_CONFIG_HOME/<identifier> (default ~/.config), local_data_dir is
// $XDG_DATA_HOME/<identifier> (default ~/.local/share), log_dir is
// local_data_dir/logs. A relative or empty variable is ignored; without HOME
// a folder that needs it stays unresolved.
AppPaths xdg_app_paths(std::string_view identifier);

// The error of an event name that is_valid_event_name refuses.
Status check_event_name(std::string_view event);

}  // namespace peloryn::shell
