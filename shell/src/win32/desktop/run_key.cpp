/*
 * Writes, reads and removes one value under the per-user Run key. enable builds the value's data
 * from command_, always quoting the executable and quoting each further argument through quoted
 * only when it needs it.
 */
#include "desktop/run_key.h"

#include <windows.h>

#include "desktop/text.h"

namespace peloryn::shell::win32 {

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring quoted(const std::wstring& arg) {
  // A non-empty argument without a space, tab or quote is left bare; an empty one becomes "" so it
  // still counts as an argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out += L'"';
  return out;
}

}  // namespace

std::wstring command_line_of(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& arg : args) {
    if (!line.empty()) line += L' ';
    line += quoted(arg);
  }
  return line;
}

RunKeyAutostart::RunKeyAutostart(std::wstring value_name, std::vector<std::wstring> command)
    : value_name_(std::move(value_name)), command_(std::move(command)) {}

Result<bool> RunKeyAutostart::is_enabled() {
  // Null data pointers make this only a check that a string value with this name exists.
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, value_name_.c_str(),
                                      RRF_RT_REG_SZ, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) return false;
  return Error{
      error_text("cannot read the start-at-login entry", static_cast<unsigned long>(status))};
}

Status RunKeyAutostart::enable() {
  if (command_.empty() || command_.front().empty()) return Error{"the program's path is unknown"};
  // The executable always in quotes: an unquoted path with spaces would be
  // read as a shorter program.
  std::wstring line = L"\"" + command_.front() + L"\"";
  const std::vector<std::wstring> rest(command_.begin() + 1, command_.end());
  if (!rest.empty()) line += L" " + command_line_of(rest);
  // REG_SZ data is sized in bytes, including the terminating null.
  const auto bytes = static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t));
  const LSTATUS status =
      RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, value_name_.c_str(), REG_SZ, line.c_str(), bytes);
  if (status != ERROR_SUCCESS) {
    return Error{
        error_text("cannot write the start-at-login entry", static_cast<unsigned long>(status))};
  }
  return {};
}

Status RunKeyAutostart::disable() {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, value_name_.c_str());
  // A value that is already gone counts as disabled, so disable can be repeated.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return Error{
        error_text("cannot remove the start-at-login entry", static_cast<unsigned long>(status))};
  }
  return {};
}

}  // namespace peloryn::shell::win32
