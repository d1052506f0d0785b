#pragma once
// Finding the engine's runtime, as the engine's own loader would: a folder
// named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, then a fixed-version runtime
// beside the program, then the installed (Evergreen) runtime recorded by its
// updater, per machine first and then per user, stable channel before the
// preview channels.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "peloryn/result.h"

namespace peloryn::shell::win32::wv2 {

// The folder beside the program that may hold a fixed-version runtime (the
// folder that contains msedgewebview2.exe).
inline constexpr std::wstring_view FIXED_RUNTIME_FOLDER = L"WebView2Runtime";
inline constexpr std::wstring_view BROWSER_FOLDER_VARIABLE = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
// The updater's record of each channel, read in the 32-bit registry view.
inline constexpr std::wstring_view CLIENT_STATE_KEY =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr std::wstring_view STABLE_CHANNEL = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::wstring_view RUNTIME_DOWNLOAD_PAGE =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// What the runtime's entry point is told about the runtime it belongs to.
enum class RuntimeKind { installed = 0, fixed_version = 1 };

struct RuntimeLocation {
  std::filesystem::path client_dll;  // ...\EBWebView\<arch>\EmbeddedBrowserWebView.dll
  RuntimeKind kind = RuntimeKind::installed;
  std::wstring version;  // the folder's last component, for an installed runtime
  std::string found_by;  // where it was found, for the log
};

struct RuntimeSearch {
  std::filesystem::path program_dir;           // relative folders are taken from here
  std::optional<std::wstring> browser_folder;  // the variable's value, when set and not empty
};

// The search of this process: its .exe folder and its environment.
RuntimeSearch runtime_search_for_this_process();

// "x64", "x86" or "arm64": the architecture of this process.
std::wstring_view process_architecture();

// <runtime folder>\EBWebView\<arch>\EmbeddedBrowserWebView.dll
std::filesystem::path client_dll_in(const std::filesystem::path& runtime_folder);

// The runtime to load, or an error text naming what is missing and where a
// user gets it.
Result<RuntimeLocation> locate_runtime(const RuntimeSearch& search);

}  // namespace peloryn::shell::win32::wv2
