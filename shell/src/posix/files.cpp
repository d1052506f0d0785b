// rename(2) replaces an existing target atomically, whoever holds it open;
// an open file never stands in its way.

#include <fstream>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn::shell {

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(replacement, target, error);
  if (error) return Error{error.message()};
  return {};
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (static_cast<std::size_t>(in.gcount()) > max_bytes - content.size()) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;  // e.g. the path is a folder
  return content;
}

}  // namespace peloryn::shell
