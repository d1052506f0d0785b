// rename(2) replaces an existing target atomically, whoever holds it open.

#include "peloryn/shell/platform.h"

#include <system_error>

#include "peloryn/shell/backend_support.h"

namespace peloryn::shell {

AppPaths user_app_paths(std::string_view identifier) { return xdg_app_paths(identifier); }

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(replacement, target, error);
  if (error) return Error{error.message()};
  return {};
}

}  // namespace peloryn::shell
