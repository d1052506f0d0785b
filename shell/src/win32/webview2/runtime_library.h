#pragma once
// The runtime's client DLL, loaded, and its environment entry point.

#include <windows.h>

#include "interfaces.h"
#include "peloryn/result.h"
#include "runtime_locator.h"

namespace peloryn::shell::win32::wv2 {

class RuntimeLibrary {
 public:
  static inline constexpr const char* ENTRY_POINT = "CreateWebViewEnvironmentWithOptionsInternal";

  static Result<RuntimeLibrary> load(const RuntimeLocation& location);
  RuntimeLibrary(RuntimeLibrary&& other) noexcept;
  RuntimeLibrary& operator=(RuntimeLibrary&&) = delete;
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  // Unloads the DLL only when it says none of its objects is left.
  ~RuntimeLibrary();

  // Starts creating an environment; `completed` is invoked later, on this
  // thread's message loop. The runtime forwards to a browser process
  // already running on the same user data folder.
  HRESULT create_environment(
      LPCWSTR user_data_folder, IUnknown* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const;

  HMODULE module() const { return module_; }

 private:
  using EntryPoint = HRESULT(STDMETHODCALLTYPE*)(
      bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  RuntimeLibrary(HMODULE module, EntryPoint entry, RuntimeKind kind)
      : module_(module), entry_(entry), kind_(kind) {}

  HMODULE module_;
  EntryPoint entry_;
  RuntimeKind kind_;
};

}  // namespace peloryn::shell::win32::wv2
