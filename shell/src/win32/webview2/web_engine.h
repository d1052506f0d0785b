#pragma once
// The engine of the program's web views: the runtime found and loaded, and
// the one environment that both windows' controllers are created from.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "interfaces.h"
#include "peloryn/result.h"
#include "runtime_library.h"
#include "runtime_locator.h"

namespace peloryn::shell::win32::wv2 {

inline constexpr std::wstring_view USER_DATA_FOLDER_VARIABLE = L"WEBVIEW2_USER_DATA_FOLDER";

struct EngineRequest {
  std::string identifier;           // the per-user folders are named after it
  std::string browser_arguments;    // shared by every window of the process
  RuntimeSearch search;             // where the runtime is looked for
  std::filesystem::path user_data;  // where the engine keeps its profile
};

// <local app data>\<identifier>\WebView2: the program's folder may not be
// writable, the user's local folder is.
std::filesystem::path user_data_folder_under(const std::filesystem::path& local_app_data,
                                             std::string_view identifier);

// WEBVIEW2_USER_DATA_FOLDER when set, else the folder under the user's
// local application data.
Result<std::filesystem::path> user_data_folder_for(std::string_view identifier);

// The request of this process for the program `identifier`.
Result<EngineRequest> engine_request_for_this_process(std::string identifier,
                                                      std::string browser_arguments);

// The engine's creation errors that a user can act on, in words.
std::string describe_environment_error(HRESULT result);

using EnvironmentReady = std::function<void(Result<ComPtr<ICoreWebView2Environment>>)>;

class WebEngine {
 public:
  // Finds and loads the runtime and starts creating the environment; COM
  // must be a single-threaded apartment on this thread, whose message loop
  // then brings `ready` its answer. An error here (no runtime, a runtime
  // that refuses at once) comes back at once and `ready` is never called.
  static Result<std::unique_ptr<WebEngine>> start(const EngineRequest& request,
                                                  EnvironmentReady ready);

  const RuntimeLocation& location() const { return location_; }

  WebEngine(RuntimeLocation location, RuntimeLibrary library)
      : location_(std::move(location)), library_(std::move(library)) {}

 private:
  RuntimeLocation location_;
  RuntimeLibrary library_;
};

}  // namespace peloryn::shell::win32::wv2
