#pragma once
// The running program as Windows sees it: its executable, its command line
// and working directory, and a fresh start of the same command line.

#include <filesystem>
#include <string>
#include <vector>

#include "peloryn/result.h"

namespace peloryn::shell::win32 {

std::filesystem::path own_executable();
// Every argument, the program's name first, after the system's own
// splitting rules.
std::vector<std::string> own_command_line();
std::string working_directory();
// Starts a new process with this process's command line and working
// directory; this one is left to end.
Status start_again();

}  // namespace peloryn::shell::win32
