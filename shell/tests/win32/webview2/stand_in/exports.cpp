// The entry points a runtime's client DLL offers, and the tests' own.

#include "engine_state.h"
#include "environment.h"
#include "webview2/text.h"

namespace wv2 = peloryn::shell::win32::wv2;
namespace stand_in = wv2::stand_in;

namespace {

// Calls the getter through the member pointer and gives nullopt when it fails.
std::optional<std::wstring> read_option(
    wv2::ICoreWebView2EnvironmentOptions* options,
    HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  LPWSTR value = nullptr;
  if (FAILED((options->*getter)(&value))) return std::nullopt;
  // Freed as the runtime frees it: the options object must have used CoTaskMemAlloc.
  return wv2::take_co_task_string(value);
}

// If the options object does not give ICoreWebView2EnvironmentOptions, this returns and leaves the
// recorded options untouched.
void record_options(IUnknown* options, stand_in::Recorded& recorded) {
  wv2::ComPtr<wv2::ICoreWebView2EnvironmentOptions> asked;
  if (FAILED(wv2::query(options, asked))) return;
  using Options = wv2::ICoreWebView2EnvironmentOptions;
  recorded.browser_arguments = read_option(asked.Get(), &Options::get_AdditionalBrowserArguments);
  recorded.target_version = read_option(asked.Get(), &Options::get_TargetCompatibleBrowserVersion);
  recorded.language = read_option(asked.Get(), &Options::get_Language);
}

}  // namespace

extern "C" {

// Every argument is recorded before the refusal check, so a refused call is still counted and
// visible. A refusal is returned directly and completed is never called. fail_next is copied and
// cleared before posting, so only this one creation fails.
__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
  auto& state = stand_in::engine_state();
  auto& recorded = state.recorded;
  ++recorded.environments_requested;
  recorded.check_running_instance = check_running_instance;
  recorded.runtime_type = runtime_type;
  // A null folder is recorded as empty and read back as null.
  recorded.user_data_folder =
      user_data_folder == nullptr ? std::nullopt : std::optional<std::wstring>(user_data_folder);
  record_options(options, recorded);
  if (state.refuse_next) {
    const HRESULT refused = *state.refuse_next;
    state.refuse_next.reset();
    return refused;
  }
  if (completed == nullptr) return E_POINTER;
  wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(completed);
  const std::optional<HRESULT> failure = state.fail_next;
  state.fail_next.reset();
  state.dispatcher().post([handler, failure] {
    if (failure) {
      handler->Invoke(*failure, nullptr);
      return;
    }
    // The environment is made inside the posted work, so it exists only once the message loop runs
    // that work.
    const auto environment = stand_in::make_environment();
    handler->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  // Reports S_FALSE while any environment object is still alive.
  return stand_in::engine_state().live_environment_count == 0 ? S_OK : S_FALSE;
}

__declspec(dllexport) stand_in::StandInEngine* STDMETHODCALLTYPE PelorynStandInEngine() {
  // The address of the function-local static, which stays the same for every call.
  return &stand_in::engine_state();
}

}  // extern "C"
