// The roaming folder holds what follows the user from machine to machine
// (settings), the local one what can be had again (the cache, the logs).

#include <shlobj.h>
#include <windows.h>

#include <memory>
#include <optional>

#include "peloryn/shell/platform.h"

namespace peloryn::shell {

namespace {

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* raw = nullptr;
  // The buffer is the caller's to free even when the call fails.
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemFree> path(raw);
  if (FAILED(result) || !path) return std::nullopt;
  return std::filesystem::path(path.get());
}

}  // namespace

AppPaths user_app_paths(std::string_view identifier) {
  AppPaths paths;
  if (auto roaming = known_folder(FOLDERID_RoamingAppData)) {
    paths.config_dir = *roaming / identifier;
  }
  if (auto local = known_folder(FOLDERID_LocalAppData)) {
    paths.local_data_dir = *local / identifier;
    paths.log_dir = *paths.local_data_dir / "logs";
  }
  return paths;
}

}  // namespace peloryn::shell
