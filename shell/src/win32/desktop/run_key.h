#pragma once
// Start at login as a value of the per-user Run key,
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run: the value's name is
// the program's, its data the quoted executable path and the registered
// extra arguments.

#include <string>
#include <vector>

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::win32 {

// One command line of the system's splitting rules: every argument with a
// space, a tab or a quote (or none at all) in quotes, with the backslashes
// before a quote doubled.
std::wstring command_line_of(const std::vector<std::wstring>& args);

class RunKeyAutostart final : public Autostart {
 public:
  RunKeyAutostart(std::wstring value_name, std::vector<std::wstring> command);

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  std::wstring value_name_;
  std::vector<std::wstring> command_;
};

}  // namespace peloryn::shell::win32
