// The one command dispatcher: exact names, five inline commands on the main
// thread, seven moved into detached tasks. The four that ask the service run
// on the runtime's blocking workers, so that a service that never answers
// can't hold up the other commands.

#include "lib/commands.h"

#include <optional>
#include <string_view>
#include <utility>

#include "lib/commands_bodies.h"
#include "peloryn/shell/app.h"

namespace peloryn {

namespace {

using Body = commands::Answer (*)(shell::App&, const shell::CommandCall&);

enum class Runs { main_thread, task, network_task };

struct Route {
  Body body = nullptr;
  Runs runs = Runs::task;
};

constexpr Route task(Body body) { return {body, Runs::task}; }
constexpr Route network_task(Body body) { return {body, Runs::network_task}; }
constexpr Route main_thread(Body body) { return {body, Runs::main_thread}; }

// Switches on the length first, then compares the bytes.
std::optional<Route> route_of(std::string_view name) {
  switch (name.size()) {
    case 6:
      if (name == "locate") return network_task(commands::locate);
      break;
    case 8:
      if (name == "app_info") return main_thread(commands::app_info);
      break;
    case 9:
      if (name == "get_times") return network_task(commands::get_times);
      break;
    case 10:
      if (name == "city_index") return network_task(commands::city_index);
      if (name == "fit_widget") return main_thread(commands::fit_widget);
      break;
    case 12:
      if (name == "get_settings") return main_thread(commands::get_settings);
      if (name == "set_expanded") return main_thread(commands::set_expanded);
      break;
    case 13:
      if (name == "save_settings") return task(commands::save_settings);
      if (name == "preview_times") return network_task(commands::preview_times);
      if (name == "open_settings") return task(commands::open_settings);
      break;
    case 14:
      if (name == "open_city_page") return task(commands::open_city_page);
      if (name == "install_update") return main_thread(commands::install_update);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void run_and_answer(shell::App& app, const shell::CommandCall& call, Body body) {
  commands::Answer answer = body(app, call);
  if (!call.responder) return;
  if (answer) {
    call.responder->resolve(std::move(answer).value());
  } else {
    call.responder->reject(answer.error());
  }
}

}  // namespace

bool dispatch_command(shell::App& app, shell::CommandCall& call) {
  const auto route = route_of(call.name);
  if (!route) return false;
  if (route->runs == Runs::main_thread) {
    run_and_answer(app, call, route->body);
    return true;
  }
  auto work = [&app, call = std::move(call), body = route->body] {
    run_and_answer(app, call, body);
  };
  if (route->runs == Runs::network_task) {
    app.tasks().spawn_blocking(std::move(work));
  } else {
    app.tasks().spawn(std::move(work));
  }
  return true;
}

}  // namespace peloryn
