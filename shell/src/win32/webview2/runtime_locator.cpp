/*
 * Works out which web view runtime client DLL to load. locate_runtime tries a folder named by the
 * environment variable first, then a fixed-version runtime folder beside the executable, then the
 * updater's registry records for each channel and hive. The first hit wins, and its
 * RuntimeLocation records the DLL path, kind, version and where it was found. A named folder that
 * lacks the DLL is an error at once and does not fall through. When nothing is found, the error
 * text names the places searched and where to get the runtime.
 */
#include "runtime_locator.h"

#include <windows.h>

#include <array>
#include <system_error>

#include "environment_variable.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

namespace {

// Pairs a channel's registry subkey with the readable name used in found_by.
struct Channel {
  std::wstring_view guid;
  std::string_view name;
};

// The order in which the engine's loader searches by default.
constexpr std::array<Channel, 4> CHANNELS = {{
    {STABLE_CHANNEL, "stable"},
    {L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "beta"},
    {L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "dev"},
    {L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "canary"},
}};

// A registry root plus the word used for it in found_by.
struct Hive {
  HKEY root;
  std::string_view name;
};

// Machine first, then the user's own install.
std::array<Hive, 2> hives() {
  return {{{HKEY_LOCAL_MACHINE, "machine"}, {HKEY_CURRENT_USER, "user"}}};
}

// True only for an existing path that is not a directory; a failed attribute query counts as
// missing.
bool is_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The updater is a 32-bit program: its machine-wide record sits in the
// 32-bit view (WOW6432Node on 64-bit Windows).
std::optional<std::wstring> recorded_folder(HKEY root, std::wstring_view channel) {
  // CLIENT_STATE_KEY ends in a backslash, so the channel subkey is appended directly.
  const std::wstring key = std::wstring(CLIENT_STATE_KEY) + std::wstring(channel);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Starts at MAX_PATH wide characters; on ERROR_MORE_DATA the loop regrows the buffer to the size
  // reported and queries again.
  std::wstring value(MAX_PATH, L'\0');
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegQueryValueExW(opened, L"EBWebView", nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &bytes);
    if (status == ERROR_MORE_DATA) {
      // bytes now holds the needed size; e.g. 600 bytes become 301 wide characters, one spare in
      // case the stored value lacks a terminator.
      value.resize(bytes / sizeof(wchar_t) + 1);
      continue;
    }
    // Any other failure, or a value that is not a string type, means no usable record.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
      RegCloseKey(opened);
      return std::nullopt;
    }
    // Trims the buffer to what was written, which may still end in nulls.
    value.resize(bytes / sizeof(wchar_t));
  }
  RegCloseKey(opened);
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  if (value.empty()) return std::nullopt;
  return value;
}

// Trailing separators go first, so "a\b\c\" gives "c"; a folder with no separator is returned
// whole.
std::wstring last_component(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const auto slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? folder : folder.substr(slash + 1);
}

std::optional<RuntimeLocation> installed_runtime() {
  // Channels form the outer loop and hives the inner one, so a stable record in either hive wins
  // over any preview channel.
  for (const Channel& channel : CHANNELS) {
    for (const Hive& hive : hives()) {
      const auto folder = recorded_folder(hive.root, channel.guid);
      if (!folder) continue;
      RuntimeLocation location;
      location.client_dll = client_dll_in(*folder);
      if (!is_file(location.client_dll)) continue;  // a stale record
      location.kind = RuntimeKind::installed;
      // The version is the recorded folder's last component.
      location.version = last_component(*folder);
      location.found_by =
          std::string(hive.name) + " record of the " + std::string(channel.name) + " channel";
      return location;
    }
  }
  return std::nullopt;
}

std::filesystem::path absolute_from(const std::filesystem::path& base,
                                    const std::filesystem::path& folder) {
  // Relative names are resolved against the program's folder, not the current directory.
  return folder.is_absolute() ? folder : base / folder;
}

std::string get_it() {
  return "Install the Microsoft Edge WebView2 Runtime (the Evergreen Runtime) from " +
         utf8(RUNTIME_DOWNLOAD_PAGE) + " and start the program again.";
}

Error bad_override(const std::filesystem::path& folder, const std::filesystem::path& dll) {
  return Error{utf8(BROWSER_FOLDER_VARIABLE) + " names the folder " + utf8(folder.wstring()) +
               ", which holds no WebView2 runtime for this program: " + utf8(dll.wstring()) +
               " is missing. " +
               "Point the variable at a WebView2 runtime folder (the one that contains "
               "msedgewebview2.exe) " +
               "or remove it. " + get_it()};
}

Error no_runtime(const std::filesystem::path& fixed_folder) {
  return Error{
      "The Microsoft Edge WebView2 Runtime, which this program needs to show its windows, was not "
      "found: it is not recorded as installed, for this computer or for this user (HKLM and HKCU " +
      utf8(CLIENT_STATE_KEY) + utf8(STABLE_CHANNEL) +
      "), and there is no fixed-version runtime in " + utf8(fixed_folder.wstring()) + ". " +
      get_it()};
}

// GetModuleFileNameW truncates when the buffer is too small and then returns the buffer's size, so
// the buffer doubles until the length comes back shorter.
std::filesystem::path this_program_dir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

}  // namespace

RuntimeSearch runtime_search_for_this_process() {
  return {this_program_dir(), environment_value(BROWSER_FOLDER_VARIABLE)};
}

std::wstring_view process_architecture() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return L"arm64";
#elif defined(__x86_64__) || defined(_M_X64)
  return L"x64";
#else
  return L"x86";
#endif
}

std::filesystem::path client_dll_in(const std::filesystem::path& runtime_folder) {
  return runtime_folder / L"EBWebView" / process_architecture() / L"EmbeddedBrowserWebView.dll";
}

Result<RuntimeLocation> locate_runtime(const RuntimeSearch& search) {
  // A folder the user names wins, and is not silently replaced by another.
  if (search.browser_folder) {
    const auto folder = absolute_from(search.program_dir, *search.browser_folder);
    // A named folder is always treated as a fixed-version runtime, with no version text.
    RuntimeLocation location{
        client_dll_in(folder), RuntimeKind::fixed_version, {}, utf8(BROWSER_FOLDER_VARIABLE)};
    if (!is_file(location.client_dll)) return bad_override(folder, location.client_dll);
    return location;
  }
  const auto fixed = search.program_dir / FIXED_RUNTIME_FOLDER;
  if (is_file(client_dll_in(fixed))) {
    return RuntimeLocation{
        client_dll_in(fixed), RuntimeKind::fixed_version, {}, "fixed-version runtime folder"};
  }
  // Reached only without the variable and without a fixed runtime beside the program.
  if (auto installed = installed_runtime()) return std::move(*installed);
  return no_runtime(fixed);
}

}  // namespace peloryn::shell::win32::wv2
