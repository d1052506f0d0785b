// POSIX: rename(2) replaces an existing target atomically.

#include "settings_model/file_replace.h"

#include <system_error>

namespace peloryn {

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(replacement, target, error);
  if (error) return Error{error.message()};
  return {};
}

}  // namespace peloryn
