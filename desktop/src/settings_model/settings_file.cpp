// settings.json: read once at start (any problem gives the defaults) and
// written whole through a temporary file and one atomic replace. A file
// that could not be read is kept beside it before anything replaces it.

#include "settings_model/settings_file.h"

#include <mutex>
#include <string>
#include <system_error>

#include "file_replace/write_then_replace.h"
#include "peloryn/shell/platform.h"

namespace peloryn {
namespace {

// The unreadable files kept beside settings.json: the latest and four
// before it.
constexpr std::size_t KEPT_UNREADABLE = 5;
// A save lasts milliseconds; a temporary file this old is of a killed one.
constexpr std::chrono::minutes ABANDONED_WRITE_AGE{10};

std::optional<Settings> read_settings_at(const std::filesystem::path& path) {
  const auto content = shell::read_file(path, SETTINGS_FILE_LIMIT);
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

bool is_regular_entry(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

Status move_aside(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto moved = shell::replace_file(from, to); !moved) {
    return Error{"could not keep " + path_text(from) + " as " + path_text(to) + ": " +
                 moved.error()};
  }
  return {};
}

// Each kept file moves one place older, the oldest dropping out; a file of
// another kind in the way stops the save rather than be replaced.
Status keep_unreadable(const std::filesystem::path& file) {
  if (!is_unreadable_file(file)) return {};
  for (std::size_t older = KEPT_UNREADABLE - 1; older > 0; --older) {
    const auto from = unreadable_settings_path(file, older - 1);
    if (!is_regular_entry(from)) continue;
    if (Status moved = move_aside(from, unreadable_settings_path(file, older)); !moved) {
      return moved;
    }
  }
  return move_aside(file, unreadable_settings_path(file));
}

// The apply path, set_expanded and the position saver may save at the same
// time; one save at a time keeps the moves of the kept files and the
// replaces in the order of the saves.
std::mutex& settings_write_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::optional<std::filesystem::path> settings_path(const shell::AppPaths& paths) {
  if (!paths.config_dir) return std::nullopt;
  return *paths.config_dir / "settings.json";
}

std::filesystem::path unreadable_settings_path(const std::filesystem::path& settings_file,
                                               std::size_t older) {
  auto kept = settings_file;
  kept += ".unreadable";
  if (older > 0) kept += "." + std::to_string(older);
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
  const std::string text = settings_to_pretty_json(settings);

  const std::lock_guard lock(settings_write_mutex());
  // A settings.json that links to a file elsewhere, as dotfile managers keep
  // it, stays a link: the file behind it is replaced, in its own folder.
  const std::filesystem::path target = shell::file_behind_links(*path);
  remove_abandoned_temporaries(target, ABANDONED_WRITE_AGE);
  return write_then_replace(target, text, [&target] { return keep_unreadable(target); });
}

}  // namespace peloryn
