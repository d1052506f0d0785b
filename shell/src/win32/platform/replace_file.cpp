// MoveFileExW replaces a closed target in one step; a target that another
// handle holds open makes it answer ERROR_ACCESS_DENIED, and then the
// rename is made on the opened replacement with POSIX semantics, which
// lets the old file live on for the handles that hold it. Systems without
// that rename (early Windows 10 builds, wine 8) refuse its information class
// with ERROR_INVALID_PARAMETER: the replace fails there, and the target
// keeps its old content (ReplaceFileW would replace it, but not in one
// step: a reader could find no file at all). MOVEFILE_WRITE_THROUGH answers
// once the move is on the disk, so that a power cut keeps one of the files.

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "peloryn/shell/platform.h"
#include "unique_handle.h"
#include "win32_error.h"

namespace peloryn::shell {

namespace {

// The toolchain's headers name the class only for a newer _WIN32_WINNT than
// the 0x0A00 they default to; Windows 10 1607 and later take it.
constexpr auto FILE_RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

Status rename_with_posix_semantics(const std::filesystem::path& replacement,
                                   const std::filesystem::path& target) {
  const UniqueHandle file(CreateFileW(replacement.c_str(), DELETE | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!is_open(file)) return Error{win32_error_text("CreateFileW", GetLastError())};
  std::error_code ignored;
  const std::wstring name = std::filesystem::absolute(target, ignored).wstring();
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  // FILE_RENAME_INFO ends in the name, which runs past the declared array.
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes +
                                sizeof(wchar_t));
  auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, name.c_str(), name_bytes + sizeof(wchar_t));
  if (!SetFileInformationByHandle(file.get(), FILE_RENAME_INFO_EX, info,
                                  static_cast<DWORD>(buffer.size()))) {
    return Error{win32_error_text("SetFileInformationByHandle", GetLastError())};
  }
  return {};
}

}  // namespace

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (MoveFileExW(replacement.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED) return Error{win32_error_text("MoveFileExW", error)};
  return rename_with_posix_semantics(replacement, target);
}

}  // namespace peloryn::shell
