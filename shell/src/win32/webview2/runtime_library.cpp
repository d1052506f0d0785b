/*
 * Loads the runtime's client DLL, resolves its environment entry point and keeps both for creating
 * environments. The module is owned by one RuntimeLibrary at a time, handed over by the move
 * constructor, and released by the destructor only when the DLL reports it can be unloaded.
 */
#include "runtime_library.h"

#include "text.h"

namespace peloryn::shell::win32::wv2 {

Result<RuntimeLibrary> RuntimeLibrary::load(const RuntimeLocation& location) {
  // The client DLL's own dependencies sit in its folder.
  HMODULE module =
      LoadLibraryExW(location.client_dll.c_str(), nullptr,
                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    // The text carries GetLastError's code from the failed load.
    return Error{"the WebView2 runtime at " + utf8(location.client_dll.wstring()) +
                 " could not be loaded (error " + std::to_string(GetLastError()) + ")"};
  }
  auto entry =
      reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, ENTRY_POINT)));
  if (entry == nullptr) {
    // Without the entry point the module is of no use, so it is released before the error returns.
    FreeLibrary(module);
    return Error{"the WebView2 runtime at " + utf8(location.client_dll.wstring()) + " has no " +
                 std::string(ENTRY_POINT) + "; it may be too old or damaged"};
  }
  return RuntimeLibrary(module, entry, location.kind);
}

RuntimeLibrary::RuntimeLibrary(RuntimeLibrary&& other) noexcept
    : module_(other.module_), entry_(other.entry_), kind_(other.kind_) {
  // A null module makes the moved-from object's destructor do nothing.
  other.module_ = nullptr;
  other.entry_ = nullptr;
}

RuntimeLibrary::~RuntimeLibrary() {
  if (module_ == nullptr) return;
  using CanUnload = HRESULT(STDMETHODCALLTYPE*)();
  auto can_unload = reinterpret_cast<CanUnload>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  // Objects of the runtime still alive keep its code loaded.
  if (can_unload != nullptr && can_unload() == S_OK) FreeLibrary(module_);
}

HRESULT RuntimeLibrary::create_environment(
    LPCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const {
  // A moved-from library answers with an error instead of calling through a null pointer.
  if (entry_ == nullptr) return E_UNEXPECTED;
  // The kind goes over as its enum value: 0 for installed, 1 for fixed version.
  return entry_(true, static_cast<int>(kind_), user_data_folder, options, completed);
}

}  // namespace peloryn::shell::win32::wv2
