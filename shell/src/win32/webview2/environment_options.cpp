/*
 * Implements the options object the runtime reads when it creates its environment. Each getter
 * hands out a fresh copy of a stored setting made by co_task_copy, and each setter replaces that
 * setting. make_environment_options wraps the settings in a reference-counted COM object and
 * returns its single reference to the caller.
 */
#include "environment_options.h"

#include "com_object.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

namespace {

// The runtime frees every string it reads from here with CoTaskMemFree.
HRESULT hand_out(const std::wstring& value, LPWSTR* out) {
  // A null out-pointer is refused before anything is allocated.
  if (out == nullptr) return E_POINTER;
  *out = co_task_copy(value);
  // A null from co_task_copy is taken as an allocation failure.
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT keep(std::wstring& into, LPCWSTR value) {
  // A null value from the runtime clears the setting to empty instead of being read.
  into = value == nullptr ? std::wstring() : std::wstring(value);
  return S_OK;
}

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(EnvironmentSettings settings) : settings_(std::move(settings)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(settings_.browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return keep(settings_.browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return hand_out(settings_.language, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    return keep(settings_.language, value);
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(settings_.target_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return keep(settings_.target_version, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  EnvironmentSettings settings_;
  // It starts FALSE and is not part of EnvironmentSettings, so only a put call changes it.
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentSettings settings) {
  return make_com_object<ICoreWebView2EnvironmentOptions, EnvironmentOptions>(std::move(settings));
}

}  // namespace peloryn::shell::win32::wv2
