// A reader that does not share deletion would make every replace of the
// file fail while it reads, and would itself fail to open the file while a
// replace holds it; sharing all three lets both go on.

#include <windows.h>

#include "peloryn/shell/platform.h"
#include "unique_handle.h"

namespace peloryn::shell {

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!is_open(file)) return std::nullopt;  // a folder too
  // A device or a pipe is no file: its reads may wait, or never end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
    if (read == 0) return content;
    if (read > max_bytes - content.size()) return std::nullopt;
    content.append(buffer, read);
  }
}

}  // namespace peloryn::shell
