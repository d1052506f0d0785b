/*
 * Collects the features an app asks for and hands them to the backend in one step. Each feature
 * call appends its name to registrations_.order, stores any handler or arguments it takes, and
 * returns the builder so calls can be chained. Calling a feature twice appends its name twice and
 * replaces the stored value. build() moves the registrations out, so the builder holds none
 * afterwards.
 */
#include "peloryn/shell/builder.h"

#include "peloryn/shell/backend_support.h"

namespace peloryn::shell {

Builder& Builder::single_instance(SecondInstanceHandler handler) {
  registrations_.order.emplace_back(registration::SINGLE_INSTANCE);
  registrations_.on_second_instance = std::move(handler);
  return *this;
}

Builder& Builder::notifications() {
  registrations_.order.emplace_back(registration::NOTIFICATIONS);
  return *this;
}

Builder& Builder::autostart(std::vector<std::string> extra_args) {
  registrations_.order.emplace_back(registration::AUTOSTART);
  registrations_.autostart_args = std::move(extra_args);
  return *this;
}

Builder& Builder::opener() {
  registrations_.order.emplace_back(registration::OPENER);
  return *this;
}

Builder& Builder::process() {
  registrations_.order.emplace_back(registration::PROCESS);
  return *this;
}

Builder& Builder::commands(CommandHandler handler) {
  registrations_.order.emplace_back(registration::COMMANDS);
  registrations_.commands = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  registrations_.order.emplace_back(registration::SETUP);
  registrations_.setup = std::move(hook);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(AppContext context) {
  // Without a backend, build fails before anything is moved, and the registrations stay in the
  // builder.
  if (!backend_) return Error{"no backend"};
  return backend_->build(std::move(registrations_), std::move(context));
}

}  // namespace peloryn::shell
