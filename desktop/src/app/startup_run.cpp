// Kept apart from startup.cpp: it binds the start-up to the program's own
// command dispatcher and setup step, which tests of the start-up replace.

#include <cstdlib>

#include "app/setup.h"
#include "app/startup.h"
#include "commands/commands.h"
#include "config/app_config.h"

namespace peloryn {

int run_with(std::unique_ptr<shell::Backend> backend) {
  return start_program(std::move(backend), dispatch_command, setup_app, build_app_context);
}

void run() { std::exit(run_with(shell::default_backend())); }

}  // namespace peloryn
