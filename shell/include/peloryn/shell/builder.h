#pragma once
// Builds the application: the program registers its facilities, the command
// handler and the setup hook in order, then hands over the configuration.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peloryn/result.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/commands.h"
#include "peloryn/shell/context.h"

namespace peloryn::shell {

// A later launch's command line and working folder, on the main thread of
// the running instance once its setup step has run: one that came before is
// kept until then (single_instance.h).
using SecondInstanceHandler =
    std::function<void(App&, std::vector<std::string> args, std::string cwd)>;
// Runs once on the main thread when the loop is ready and the configured
// windows exist. An error ends the program with "Failed to setup app: "
// followed by "error encountered during setup hook: " and the text.
using SetupHook = std::function<Status(App&)>;

// What the program registered, in the order the backend must start it.
struct Registrations {
  std::vector<std::string> order;  // "single-instance", "notifications", ...
  SecondInstanceHandler on_second_instance;
  std::vector<std::string> autostart_args;
  CommandHandler commands;
  SetupHook setup;
};

// One per window system. The program links exactly one.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<std::unique_ptr<App>> build(Registrations registrations, AppContext context) = 0;
};

std::unique_ptr<Backend> default_backend();

class Builder {
 public:
  explicit Builder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

  Builder& single_instance(SecondInstanceHandler handler);
  Builder& notifications();
  Builder& autostart(std::vector<std::string> extra_args);
  Builder& opener();
  Builder& process();
  Builder& commands(CommandHandler handler);
  Builder& setup(SetupHook hook);

  const std::vector<std::string>& registration_order() const { return registrations_.order; }

  Result<std::unique_ptr<App>> build(AppContext context);

 private:
  std::unique_ptr<Backend> backend_;
  Registrations registrations_;
};

}  // namespace peloryn::shell
