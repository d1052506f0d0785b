/*
 * Hands web addresses to the shell's open verb, refusing any other scheme, and turns a failure
 * into an error carrying the system's text.
 */
#include "desktop/opener.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "desktop/text.h"

namespace peloryn::shell::win32 {

namespace {

bool starts_with_case_blind(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Status ShellOpener::open_url(std::string_view url) {
  if (!starts_with_case_blind(url, "https://") && !starts_with_case_blind(url, "http://")) {
    return Error{"not a web address: " + std::string(url)};
  }
  const std::wstring address = widen(url);
  // The shell's handlers may need a single-threaded apartment on the
  // calling thread, whichever thread that is.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Read at once, before CoUninitialize can change the thread's last error.
  const DWORD error = GetLastError();
  // Only a successful initialise, S_FALSE included, is balanced; RPC_E_CHANGED_MODE from a thread
  // in another apartment model is not.
  if (SUCCEEDED(com)) CoUninitialize();
  // Values up to 32 mean failure.
  if (result <= 32) return Error{error_text("cannot open " + std::string(url), error)};
  return {};
}

}  // namespace peloryn::shell::win32
