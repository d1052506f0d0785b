/*
 * Converts between UTF-8 and UTF-16 with a two-call pattern: it first asks for the length, then
 * fills a string of that size. It also formats Win32 error codes into readable messages.
 */
#include "desktop/text.h"

#include <windows.h>

namespace peloryn::shell::win32 {

std::wstring widen(std::string_view text) {
  // Empty input returns early, because a zero length would make the conversion calls fail.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), count);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

std::string error_text(std::string_view what, unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring system = length > 0 && message != nullptr ? std::wstring(message, length) : L"";
  if (message != nullptr) LocalFree(message);
  // The system text ends in a period and a line break, which are trimmed so it fits inside the
  // sentence: code 2 gives "cannot read: The system cannot find the file specified (2)".
  while (!system.empty() && (system.back() == L'\n' || system.back() == L'\r' ||
                             system.back() == L' ' || system.back() == L'.')) {
    system.pop_back();
  }
  std::string out(what);
  out += ": ";
  out += system.empty() ? "error" : narrow(system);
  out += " (" + std::to_string(code) + ")";
  return out;
}

// GetLastError is read here, so this must follow the failing call before any other Win32 call can
// overwrite it.
std::string last_error_text(std::string_view what) { return error_text(what, GetLastError()); }

}  // namespace peloryn::shell::win32
