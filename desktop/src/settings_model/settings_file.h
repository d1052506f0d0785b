#pragma once
// settings.json in the per-user roaming folder of the application.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"
#include "settings_model/settings_model.h"

namespace peloryn {

// The largest settings.json that is read: a real one is under 2 KB, and a
// larger file is no settings file at all (the bound of the service's small
// answers, 1 MiB).
inline constexpr std::size_t SETTINGS_FILE_LIMIT = std::size_t{1} << 20;

// The folders come from the shell (shell::App::paths()).
std::optional<std::filesystem::path> settings_path(const shell::AppPaths& paths);
// The defaults on any problem (a missing or unreadable file, anything but a
// regular file, a file over SETTINGS_FILE_LIMIT); not normalised.
Settings read_settings_file(const shell::AppPaths& paths);
// Through a temporary file of its own and one atomic replace; a
// settings.json that is a symbolic link to a file has that file replaced,
// and stays a link. A settings.json that could not be read is first kept
// as "settings.json.unreadable", the one kept before as
// "settings.json.unreadable.1", and so on to ".4", the oldest dropped. A
// failure is answered as a text that names the file and the reason; without
// a path nothing is written and that is no failure.
Status write_settings(const shell::AppPaths& paths, const Settings& settings);
// Where an unreadable settings file is kept: the latest one, or the one
// kept `older` saves before it.
std::filesystem::path unreadable_settings_path(const std::filesystem::path& settings_file,
                                               std::size_t older = 0);
// The two-space pretty form of settings.json.
std::string settings_to_pretty_json(const Settings& settings);

}  // namespace peloryn
