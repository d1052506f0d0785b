/*
 * Replaces a file by writing the new text to a randomly named temporary beside it and then
 * swapping it in, rather than writing the target in place. An optional check runs between the
 * write and the swap; if it fails, or the swap fails, the temporary is removed and the error
 * answered. Temporaries are named "." plus the target name plus "." plus 16 hex digits plus
 * ".tmp". remove_abandoned_temporaries uses that pattern to delete leftover ones once they reach a
 * given age.
 */
#include "file_replace/write_then_replace.h"

#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn {
namespace {

// A failed write answers its error once its temporary file is gone.
Status dropping_temporary(const std::filesystem::path& temporary, Error error) {
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return error;
}

std::filesystem::path temporary_prefix(const std::filesystem::path& target) {
  // For settings.json the prefix is ".settings.json.", so a temporary looks like
  // ".settings.json.0123abcd89ef4567.tmp".
  std::filesystem::path prefix = ".";
  prefix += target.filename();
  prefix += ".";
  return prefix;
}

bool is_temporary_of(const std::filesystem::path& file, const std::filesystem::path& target) {
  const std::string name = path_text(file.filename());
  return name.starts_with(path_text(temporary_prefix(target))) && name.ends_with(".tmp");
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  // Converts through u8string, so the text is UTF-8 rather than the platform's narrow encoding.
  const std::u8string bytes = path.u8string();
  return {bytes.begin(), bytes.end()};
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  std::random_device random;
  char digits[17];
  // Two random values, printed as eight hex digits each, fill the 16 characters plus the
  // terminator that digits holds.
  std::snprintf(digits, sizeof digits, "%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  std::filesystem::path name = temporary_prefix(target);
  name += digits;
  name += ".tmp";
  return target.parent_path() / name;
}

void remove_abandoned_temporaries(const std::filesystem::path& target, std::chrono::minutes age) {
  const std::filesystem::path folder = target.parent_path();
  std::error_code error;
  // An empty parent means the target is a bare name in the current directory.
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const std::filesystem::directory_iterator end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path& file = entries->path();
    std::error_code ignored;
    // Only regular files matching the pattern are touched. A symlink or folder of that name is
    // skipped without being followed.
    if (!is_temporary_of(file, target) ||
        entries->symlink_status(ignored).type() != std::filesystem::file_type::regular) {
      continue;
    }
    const auto written = std::filesystem::last_write_time(file, ignored);
    // A file whose time cannot be read is kept, and one exactly age old is already old enough to
    // go.
    if (!ignored && written + age <= now) std::filesystem::remove(file, ignored);
  }
}

Status write_then_replace(const std::filesystem::path& target, std::string_view text,
                          const std::function<Status()>& before_replace) {
  const std::filesystem::path temporary = temporary_beside(target);
  if (Status written = shell::write_new_file(temporary, text); !written) {
    // The error names the target, not the temporary, since the target is the path the caller
    // knows.
    return Error{"could not write " + path_text(target) + ": " + written.error()};
  }
  if (before_replace) {
    if (Status ready = before_replace(); !ready) {
      return dropping_temporary(temporary, Error{ready.error()});
    }
  }
  if (Status replaced = shell::replace_file(temporary, target); !replaced) {
    return dropping_temporary(
        temporary, Error{"could not write " + path_text(target) + ": " + replaced.error()});
  }
  return {};
}

}  // namespace peloryn
