#pragma once
#include <memory>
#include <string>
#include <vector>
#include "peloryn/shell/builder.h"
namespace peloryn {
// The program's main routine over a given backend; answers the exit code.
int run_with(std::unique_ptr<shell::Backend> backend);
// run_with the linked backend; ends the process.
[[noreturn]] void run();
void on_second_instance(shell::App& app, std::vector<std::string> args, std::string cwd);
}  // namespace peloryn
