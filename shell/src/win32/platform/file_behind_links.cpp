// A path that is a reparse point (a symbolic link among them) is opened,
// which follows its links, and the system names the file it reached. Any
// other path is answered as it is, so that a plain settings.json keeps its
// own name in every message.

#include <windows.h>

#include <string>

#include "peloryn/shell/platform.h"
#include "unique_handle.h"

namespace peloryn::shell {

namespace {

bool is_regular_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring final_name(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(length);  // the length then counts the closing null too
  }
}

}  // namespace

std::filesystem::path file_behind_links(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const UniqueHandle file(CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!is_open(file) || !is_regular_file(file.get())) return path;
  const std::wstring name = final_name(file.get());
  return name.empty() ? path : std::filesystem::path(name);
}

}  // namespace peloryn::shell
