#pragma once
#include <memory>
#include <string>
#include <vector>
#include "peloryn/shell/builder.h"
#include <functional>
#include "peloryn/shell/commands.h"
#include "peloryn/shell/context.h"
namespace peloryn {
// The registrations of the program, in their order, with the given handler and hook.
void register_app(shell::Builder& builder, shell::CommandHandler commands, shell::SetupHook setup);
// Runs `build` on a thread of its own with an 8 MiB stack and hands back its result.
shell::AppContext build_on_large_stack(const std::function<shell::AppContext()>& build);
// The start-up over the given parts: registrations, configuration thread,
// build, event loop; answers the loop's exit code.
int start_program(std::unique_ptr<shell::Backend> backend, shell::CommandHandler commands,
                  shell::SetupHook setup, const std::function<shell::AppContext()>& build_context);
// The program's main routine over a given backend; answers the exit code.
int run_with(std::unique_ptr<shell::Backend> backend);
// run_with the linked backend; ends the process.
[[noreturn]] void run();
void on_second_instance(shell::App& app, std::vector<std::string> args, std::string cwd);
}  // namespace peloryn
