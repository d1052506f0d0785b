/*
 * Reads the running process's executable path, arguments and current directory through Win32,
 * converting to UTF-8 where the program wants strings, and can launch a second copy with the same
 * command line.
 */
#include "desktop/process.h"

#include <windows.h>

#include <shellapi.h>

#include "desktop/text.h"

namespace peloryn::shell::win32 {

std::filesystem::path own_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut short, so the buffer doubles (260,
    // 520, and so on) and the call is tried again.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> own_command_line() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (arguments == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(narrow(arguments[i]));
  LocalFree(arguments);
  return args;
}

std::string working_directory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, buffer.data());
  // The first call's size counts the terminating null and the second call's length does not, so
  // resizing drops the null.
  buffer.resize(length);
  return narrow(buffer);
}

Status start_again() {
  const std::wstring executable = own_executable().wstring();
  // This is a writable copy, as CreateProcessW may modify the command-line buffer it is given.
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return Error{last_error_text("cannot start the program again")};
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace peloryn::shell::win32
