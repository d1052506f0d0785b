// settings.json: read once at start (any problem gives the defaults) and
// written whole through settings.json.tmp and one atomic replace.

#include "settings_model/settings_file.h"

#include <fstream>
#include <mutex>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn {
namespace {

bool write_whole_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return !out.fail();
}

// The apply path, set_expanded and the position saver may save at the same
// time, all through the same temporary file.
std::mutex& settings_write_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::optional<std::filesystem::path> settings_path(const shell::AppPaths& paths) {
  if (!paths.config_dir) return std::nullopt;
  return *paths.config_dir / "settings.json";
}

Settings read_settings_file(const shell::AppPaths& paths) {
  const auto path = settings_path(paths);
  if (!path) return default_settings();
  const auto content = shell::read_file(*path);
  if (!content) return default_settings();
  auto settings = settings_from_text(*content);
  if (!settings) return default_settings();
  return std::move(settings).value();
}

void write_settings(const shell::AppPaths& paths, const Settings& settings) {
  const auto path = settings_path(paths);
  if (!path) return;
  std::error_code ignored;
  std::filesystem::create_directories(path->parent_path(), ignored);
  auto temporary = *path;
  temporary.replace_extension("json.tmp");
  const std::string text = settings_to_pretty_json(settings);

  const std::lock_guard lock(settings_write_mutex());
  if (!write_whole_file(temporary, text)) return;
  (void)shell::replace_file(temporary, *path);
}

}  // namespace peloryn
