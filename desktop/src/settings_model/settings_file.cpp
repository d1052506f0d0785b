// settings.json: read once at start (any problem gives the defaults) and
// written whole through settings.json.tmp and one atomic replace. A file
// that could not be read is kept beside it before anything replaces it.

#include "settings_model/settings_file.h"

#include <mutex>
#include <system_error>

#include "file_replace/write_then_replace.h"
#include "peloryn/shell/platform.h"

namespace peloryn {
namespace {

std::optional<Settings> read_settings_at(const std::filesystem::path& path) {
  const auto content = shell::read_file(path);
  if (!content) return std::nullopt;
  auto settings = settings_from_text(*content);
  if (!settings) return std::nullopt;
  return std::move(settings).value();
}

// A settings.json that exists but reads as the defaults holds something the
// user wrote; replacing it would lose that without a trace.
bool is_unreadable_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  return !read_settings_at(path);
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

std::filesystem::path unreadable_settings_path(const std::filesystem::path& settings_file) {
  auto kept = settings_file;
  kept.replace_extension("json.unreadable");
  return kept;
}

Settings read_settings_file(const shell::AppPaths& paths) {
  const auto path = settings_path(paths);
  if (!path) return default_settings();
  auto settings = read_settings_at(*path);
  if (!settings) return default_settings();
  return std::move(settings).value();
}

Status write_settings(const shell::AppPaths& paths, const Settings& settings) {
  const auto path = settings_path(paths);
  if (!path) return {};
  std::error_code ignored;  // a folder that can't be made fails the write below
  std::filesystem::create_directories(path->parent_path(), ignored);
  auto temporary = *path;
  temporary.replace_extension("json.tmp");
  const std::string text = settings_to_pretty_json(settings);

  const std::lock_guard lock(settings_write_mutex());
  return write_then_replace(temporary, *path, text, FailedTemporary::keep, [&path]() -> Status {
    if (!is_unreadable_file(*path)) return {};
    const auto kept = unreadable_settings_path(*path);
    if (auto moved = shell::replace_file(*path, kept); !moved) {
      return Error{"could not keep " + path_text(*path) + " as " + path_text(kept) + ": " +
                   moved.error()};
    }
    return {};
  });
}

}  // namespace peloryn
