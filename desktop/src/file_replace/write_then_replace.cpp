#include "file_replace/write_then_replace.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn {
namespace {

// The stream reports no reason of its own; the C library's errno holds it
// (the stream opens, writes and closes through it).
std::string last_reason() {
  const int error_number = errno;
  return error_number == 0 ? std::string("unknown error")
                           : std::generic_category().message(error_number);
}

// The reason of the failure, or none once every byte is on its way to disk.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view content) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return last_reason();
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();  // closing flushes: a full disk shows here
  if (out.fail()) return last_reason();
  return std::nullopt;
}

Status failure(const std::filesystem::path& temporary, FailedTemporary failed, Error error) {
  if (failed == FailedTemporary::remove) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  return error;
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return {bytes.begin(), bytes.end()};
}

Status write_then_replace(const std::filesystem::path& temporary,
                          const std::filesystem::path& target, std::string_view text,
                          FailedTemporary failed, const std::function<Status()>& before_replace) {
  if (const auto reason = write_whole_file(temporary, text)) {
    return failure(temporary, failed,
                   Error{"could not write " + path_text(target) + ": " + *reason});
  }
  if (before_replace) {
    if (Status ready = before_replace(); !ready)
      return failure(temporary, failed, Error{ready.error()});
  }
  if (auto replaced = shell::replace_file(temporary, target); !replaced) {
    return failure(temporary, failed,
                   Error{"could not write " + path_text(target) + ": " + replaced.error()});
  }
  return {};
}

}  // namespace peloryn
