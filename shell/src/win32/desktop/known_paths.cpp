/*
 * Looks up the roaming and local application-data folders through the shell and places the
 * identifier's folder in each; a folder the shell cannot give leaves its paths unset.
 */
#include "desktop/known_paths.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>

#include "desktop/text.h"

namespace peloryn::shell::win32 {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  // A failed call or an empty path gives no folder; the returned buffer is freed either way.
  if (SUCCEEDED(result) && path != nullptr && *path != L'\0') folder = std::filesystem::path(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

AppPaths known_app_paths(std::string_view identifier) {
  const std::filesystem::path name(widen(identifier));
  AppPaths paths;
  if (auto roaming = known_folder(FOLDERID_RoamingAppData)) paths.config_dir = *roaming / name;
  if (auto local = known_folder(FOLDERID_LocalAppData)) {
    paths.local_data_dir = *local / name;
    paths.log_dir = *paths.local_data_dir / "logs";
  }
  return paths;
}

}  // namespace peloryn::shell::win32
