/*
 * Reads a variable in two calls: the first asks for the size including the terminator, and the
 * second copies the value.
 */
#include "environment_variable.h"

#include <windows.h>

namespace peloryn::shell::win32::wv2 {

std::optional<std::wstring> environment_value(std::wstring_view name) {
  const std::wstring key(name);
  const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  // 0 means the variable is unset and 1 means only the terminator, an empty value; both give none.
  if (needed <= 1) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(key.c_str(), value.data(), needed));
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace peloryn::shell::win32::wv2
