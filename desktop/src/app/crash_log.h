#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include "peloryn/shell/fatal.h"
namespace peloryn {
// Appends one record to crash.log in log_dir, then calls the previous hook.
shell::FatalHook crash_log_hook(std::filesystem::path log_dir, std::string version,
                                shell::FatalHook previous);
// The same with the system clock given, for tests.
shell::FatalHook crash_log_hook(std::filesystem::path log_dir, std::string version,
                                shell::FatalHook previous,
                                std::function<std::chrono::system_clock::time_point()> now);
}  // namespace peloryn
