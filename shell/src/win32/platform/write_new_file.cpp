// CREATE_NEW refuses every existing name, a link included, so that a file
// left under the name (by a killed write, or put there by anyone) is never
// written through. FlushFileBuffers puts the data on the disk before the
// caller replaces anything with the file.

#include <windows.h>

#include <algorithm>
#include <string>

#include "peloryn/shell/platform.h"
#include "unique_handle.h"
#include "win32_error.h"

namespace peloryn::shell {

namespace {

Status write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) {
      return Error{win32_error_text("WriteFile", GetLastError())};
    }
    content.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return Error{win32_error_text("FlushFileBuffers", GetLastError())};
  return {};
}

}  // namespace

Status write_new_file(const std::filesystem::path& path, std::string_view content) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!is_open(file)) return Error{win32_error_text("CreateFileW", GetLastError())};
  Status written = write_all(file.get(), content);
  if (!written) {
    file.reset();
    DeleteFileW(path.c_str());  // the file is this call's own: CREATE_NEW made it
  }
  return written;
}

}  // namespace peloryn::shell
