/*
 * Helpers for the web-view tests: finding the test program's folder and the built runtime DLL,
 * per-process temporary folders, registry and environment changes that destructors undo, a message
 * pump with a deadline, and reaching the exported engine state of a loaded DLL.
 */
#include "support/test_support.h"

#include <atomic>
#include <system_error>

#include "webview2/environment_variable.h"
#include "webview2/runtime_locator.h"
#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::testing {

std::filesystem::path test_program_dir() {
  std::wstring path(MAX_PATH * 4, L'\0');
  // Resizing to the length that was returned drops the unused tail of the buffer.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return std::filesystem::path(path).parent_path();
}

std::filesystem::path built_stand_in() {
  return test_program_dir() / L"stand_in" / L"EmbeddedBrowserWebView.dll";
}

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  std::wstring base(MAX_PATH + 1, L'\0');
  base.resize(GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
  // The process id plus a process-wide counter keeps folder names distinct across tests and across
  // concurrent test processes; for example, process 4120's second folder ends in "4120-2".
  path_ = std::filesystem::path(base) / (L"peloryn wv2 " + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(++counter));
  // Clears whatever an earlier process with the same id left under this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;  // a DLL still loaded keeps its file
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path install_stand_in(const std::filesystem::path& runtime_folder) {
  const auto target = client_dll_in(runtime_folder);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(built_stand_in(), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

RuntimeRecord::RuntimeRecord(HKEY root, std::wstring subkey, REGSAM view,
                             const std::wstring& folder)
    : root_(root), subkey_(std::move(subkey)), view_(view) {
  HKEY key = nullptr;
  // If creation fails, key stays null and the constructor records nothing.
  RegCreateKeyExW(root_, subkey_.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key, nullptr);
  if (key == nullptr) return;
  RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

RuntimeRecord::~RuntimeRecord() { RegDeleteKeyExW(root_, subkey_.c_str(), view_, 0); }

ScopedVariable::ScopedVariable(std::wstring name, const std::optional<std::wstring>& value)
    : name_(std::move(name)), previous_(environment_value(name_)) {
  SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
}

ScopedVariable::~ScopedVariable() {
  SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // Once the deadline has passed, done gets one last check, so a condition that became true
    // during the final dispatch still counts.
    if (left.count() <= 0) return done();
    // Sleeps until input arrives or the remaining time runs out, then drains and dispatches every
    // queued message before checking again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

stand_in::StandInEngine* stand_in_engine(const std::filesystem::path& dll) {
  // Finds the DLL only if this process has already loaded it under that path; it does not load it.
  HMODULE module = GetModuleHandleW(dll.c_str());
  if (module == nullptr) return nullptr;
  auto getter = reinterpret_cast<stand_in::EngineGetter>(
      reinterpret_cast<void*>(GetProcAddress(module, stand_in::ENGINE_EXPORT)));
  return getter == nullptr ? nullptr : getter();
}

std::wstring taken(LPWSTR co_task_string) { return take_co_task_string(co_task_string); }

}  // namespace peloryn::shell::win32::wv2::testing
