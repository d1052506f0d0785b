/*
 * Prepares and starts the web view engine. engine_request_for_this_process gathers the profile
 * folder and the runtime search. WebEngine::start locates and loads the runtime, creates the
 * profile folder and asks the runtime for an environment, whose result arrives later in the ready
 * callback. Failures before the runtime accepts the request come back at once, and failures it
 * reports afterwards reach ready as an Error; the returned WebEngine owns the loaded library for
 * as long as it lives.
 */
#include "web_engine.h"

#include <shlobj.h>

#include <cstdio>
#include <system_error>

#include "com_object.h"
#include "environment_options.h"
#include "environment_variable.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

namespace {

Result<std::filesystem::path> local_app_data() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &raw);
  // Taken and freed whatever the result, before the result is checked.
  const std::wstring path = take_co_task_string(raw);
  if (FAILED(result) || path.empty())
    return Error{"the user's local application data folder is unknown"};
  return std::filesystem::path(path);
}

std::string hex(HRESULT result) {
  char text[16];
  // Eight upper-case hex digits of the unsigned bit pattern, e.g. E_FAIL prints as 0x80004005.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

}  // namespace

std::filesystem::path user_data_folder_under(const std::filesystem::path& local_app_data,
                                             std::string_view identifier) {
  // The identifier is converted from UTF-8 to UTF-16 to become a folder name.
  return local_app_data / wide(identifier) / L"WebView2";
}

Result<std::filesystem::path> user_data_folder_for(std::string_view identifier) {
  // The variable's value is used as given, without being made absolute.
  if (auto named = environment_value(USER_DATA_FOLDER_VARIABLE))
    return std::filesystem::path(*named);
  auto local = local_app_data();
  if (!local) return Error{local.error()};
  return user_data_folder_under(local.value(), identifier);
}

Result<EngineRequest> engine_request_for_this_process(std::string identifier,
                                                      std::string browser_arguments) {
  auto user_data = user_data_folder_for(identifier);
  if (!user_data) return Error{user_data.error()};
  return EngineRequest{std::move(identifier), std::move(browser_arguments),
                       runtime_search_for_this_process(), std::move(user_data.value())};
}

std::string describe_environment_error(HRESULT result) {
  // Codes not listed here fall to the default text, which shows the hex value.
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
      return "the WebView2 runtime is not installed";
    case HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED):
      return "the WebView2 runtime has been removed";
    case HRESULT_FROM_WIN32(ERROR_INVALID_STATE):
      return "another instance uses the same web view profile with other settings";
    case HRESULT_FROM_WIN32(ERROR_FILE_EXISTS):
      return "a file sits where the web view profile folder should be";
    case E_ACCESSDENIED:
      return "the web view profile folder cannot be created";
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      return "too many old WebView2 runtimes are still in use";
    case RPC_E_CHANGED_MODE:
    case CO_E_NOTINITIALIZED:
      return "COM is not a single-threaded apartment on the main thread";
    default:
      return "the WebView2 runtime failed to start (" + hex(result) + ")";
  }
}

Result<std::unique_ptr<WebEngine>> WebEngine::start(const EngineRequest& request,
                                                    EnvironmentReady ready) {
  auto location = locate_runtime(request.search);
  if (!location) return Error{location.error()};
  auto library = RuntimeLibrary::load(location.value());
  if (!library) return Error{library.error()};

  std::error_code ignored;  // the runtime reports a folder it cannot use
  std::filesystem::create_directories(request.user_data, ignored);
  const auto options = make_environment_options(
      {wide(request.browser_arguments), {}, std::wstring(TARGET_BROWSER_VERSION)});
  auto completed = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [ready = std::move(ready)](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        if (FAILED(result) || environment == nullptr) {
          ready(Error{"The web views could not start: " +
                      describe_environment_error(FAILED(result) ? result : E_POINTER) + "."});
        } else {
          ComPtr<ICoreWebView2Environment> held(environment);
          ready(std::move(held));
        }
        // Always S_OK to the runtime; the outcome has already gone to ready.
        return S_OK;
      });
  const HRESULT started =
      library.value().create_environment(request.user_data.c_str(), options.Get(), completed.Get());
  // If the runtime refuses at once, ready is never called, and the library object is destroyed on
  // return.
  if (FAILED(started))
    return Error{"The web views could not start: " + describe_environment_error(started) + "."};
  // The library moves into the engine, which keeps the DLL loaded while the engine exists.
  return std::make_unique<WebEngine>(std::move(location.value()), std::move(library.value()));
}

}  // namespace peloryn::shell::win32::wv2
