#pragma once
#include <filesystem>
#include <string>
#include "peloryn/shell/fatal.h"
namespace peloryn {
// Appends one record to crash.log in log_dir, then calls the previous hook.
shell::FatalHook crash_log_hook(std::filesystem::path log_dir, std::string version,
                                shell::FatalHook previous);
}  // namespace peloryn
