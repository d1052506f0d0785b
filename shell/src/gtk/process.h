#pragma once
// The running program as the desktop sees it: its executable, its command
// line and working directory, and a restart in place.

#include <filesystem>
#include <string>
#include <vector>

namespace peloryn::shell::gtk {

std::filesystem::path own_executable();
// Every argument, the program's name first.
std::vector<std::string> own_command_line();
std::string working_directory();
// Replaces the process with a fresh start of the same command line; answers
// only when that fails.
void restart_process();

}  // namespace peloryn::shell::gtk
