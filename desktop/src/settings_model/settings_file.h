#pragma once
// settings.json in the per-user roaming folder of the application.

#include <filesystem>
#include <optional>
#include <string>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"
#include "settings_model/settings_model.h"

namespace peloryn {

// The folders come from the shell (shell::App::paths()).
std::optional<std::filesystem::path> settings_path(const shell::AppPaths& paths);
// The defaults on any problem; not normalised.
Settings read_settings_file(const shell::AppPaths& paths);
// Through "settings.json.tmp" and one atomic replace. A settings.json that
// could not be read is first kept as "settings.json.unreadable" (the latest
// one). A failure is answered as a text that names the file and the reason;
// without a path nothing is written and that is no failure.
Status write_settings(const shell::AppPaths& paths, const Settings& settings);
// Where an unreadable settings.json is kept.
std::filesystem::path unreadable_settings_path(const std::filesystem::path& settings_file);
// The two-space pretty form of settings.json.
std::string settings_to_pretty_json(const Settings& settings);

}  // namespace peloryn
