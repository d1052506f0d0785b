/*
 * Routes each call from a page either to the shell's own operations or to the program's command
 * handlers, depending on whether the command name holds a colon. Shell operations go through a
 * fixed table that maps each name to the facility it needs and a handler. A name whose facility is
 * not registered answers exactly as an unknown name does, and the window's permit is checked only
 * after that. Handlers share a Context of the app, the calling window's actions and the call, and
 * each handler turns its outcome into JSON null, a JSON value or an Error.
 */
#include "page_routes.h"

#include <map>
#include <string_view>
#include <utility>

#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/commands.h"
#include "peloryn/shell/facilities.h"

namespace peloryn::shell::win32::wv2 {

namespace {

using Answer = Result<nlohmann::json>;

// Holds references only; it is built for one shell_operation call and handlers must not keep it
// beyond that call.
struct Context {
  App& app;
  const PageWindowActions& actions;
  const CommandCall& call;
};

// A successful Status becomes JSON null, so operations with nothing to report still answer the
// page with a value.
Answer from_status(const Status& status) {
  if (!status) return Error{status.error()};
  return nlohmann::json(nullptr);
}

Answer run_action(const std::function<Status()>& action, std::string_view what) {
  // An unset action, from a window or backend that cannot do it, gives an error naming the action,
  // e.g. "closing the window is not available here", instead of calling an empty std::function.
  if (!action) return Error{std::string(what) + " is not available here"};
  return from_status(action());
}

// Listen and unlisten only validate the event name here; nothing is recorded by this routine.
Answer listen_check(const Context& c) {
  auto event = string_arg(c.call, "event");
  if (!event) return Error{event.error()};
  return from_status(check_event_name(event.value()));
}

Answer emit_event(const Context& c) {
  auto event = string_arg(c.call, "event");
  if (!event) return Error{event.error()};
  // The payload is read only after contains confirms it, because indexing a const json object with
  // an absent key is not allowed; a missing payload goes out as JSON null.
  const nlohmann::json payload =
      c.call.args.contains("payload") ? c.call.args["payload"] : nlohmann::json();
  auto target = optional_string_arg(c.call, "target");
  if (!target) return Error{target.error()};
  // A given target sends the event to that one label through emit_to; without one, emit is used.
  if (target.value()) return from_status(c.app.emit_to(*target.value(), event.value(), payload));
  return from_status(c.app.emit(event.value(), payload));
}

Answer open_url(const Context& c) {
  auto url = string_arg(c.call, "url");
  if (!url) return Error{url.error()};
  // The URL must pass the app's may_open_url scope for this window; an unset scope refuses every
  // URL.
  const auto& scope = c.app.context().may_open_url;
  if (!scope || !scope(c.call.window_label, url.value())) {
    return Error{"opening `" + url.value() + "` is not allowed on window `" + c.call.window_label +
                 "`"};
  }
  return from_status(c.app.opener().open_url(url.value()));
}

using Operation = Answer (*)(const Context&);

// operation -> (the facility it needs, empty for none; what it does)
const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>>& operations() {
  // A function-local static, built on first use and shared by every later call; an empty facility
  // string means the operation needs no registration.
  static const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>> table = {
      {"window:start_dragging",
       {"",
        [](const Context& c) {
          return run_action(c.actions.start_dragging, "dragging the window");
        }}},
      {"window:close",
       {"", [](const Context& c) { return run_action(c.actions.close, "closing the window"); }}},
      {"event:listen", {"", listen_check}},
      {"event:unlisten", {"", listen_check}},
      {"event:emit", {"", emit_event}},
      {"opener:open_url", {registration::OPENER, open_url}},
      {"process:exit",
       {registration::PROCESS,
        [](const Context& c) -> Answer {
          // Exit code 0; the page is still answered with null, since this handler returns right
          // after asking the app to exit.
          c.app.exit(0);
          return nlohmann::json(nullptr);
        }}},
      {"process:restart",
       {registration::PROCESS,
        [](const Context& c) {
          return run_action(c.actions.restart_process, "restarting the program");
        }}},
      {"autostart:enable",
       {registration::AUTOSTART,
        [](const Context& c) { return from_status(c.app.autostart().enable()); }}},
      {"autostart:disable",
       {registration::AUTOSTART,
        [](const Context& c) { return from_status(c.app.autostart().disable()); }}},
      {"autostart:is_enabled",
       {registration::AUTOSTART,
        [](const Context& c) -> Answer {
          // A failed query is passed on as the error; otherwise the page gets the value as JSON.
          auto enabled = c.app.autostart().is_enabled();
          if (!enabled) return Error{enabled.error()};
          return nlohmann::json(enabled.value());
        }}},
  };
  return table;
}

Answer shell_operation(App& app, const Registrations& registrations,
                       const PageWindowActions& actions, const CommandCall& call) {
  const auto& table = operations();
  const auto it = table.find(call.name);
  // Unknown names and names whose facility is not registered give the same not-found error, so a
  // page cannot tell the two apart.
  if (it == table.end() ||
      (!it->second.first.empty() && !is_registered(registrations, it->second.first))) {
    return Error{command_not_found_error(call.name)};
  }
  // An unset permits function refuses every operation on every window.
  const auto& permits = app.context().permits;
  if (!permits || !permits(call.window_label, call.name)) {
    return Error{call.name + " not allowed on window `" + call.window_label + "`"};
  }
  return it->second.second(Context{app, actions, call});
}

}  // namespace

// The channel call is taken by value, so moving its fields into the CommandCall empties only this
// local copy.
void route_page_call(App& app, const Registrations& registrations, const PageWindowActions& actions,
                     ChannelCall call, ChannelAnswer answer) {
  CommandCall command;
  command.name = std::move(call.command);
  command.args = std::move(call.args);
  command.window_label = std::move(call.label);
  // For example, "window:close" is answered synchronously from the table, while a name without a
  // colon goes to the program's commands.
  if (command.name.find(':') != std::string::npos) {
    answer(shell_operation(app, registrations, actions, command));
    return;
  }
  // The answer is moved into the responder, so from here only the responder can answer the page,
  // after dispatch_page_call hands the command on.
  command.responder = make_responder(
      [answer = std::move(answer)](Result<nlohmann::json> result) { answer(std::move(result)); });
  dispatch_page_call(app, registrations.commands, std::move(command));
}

}  // namespace peloryn::shell::win32::wv2
