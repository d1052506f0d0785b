#pragma once
// Start at login as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, launching the program's
// own executable with the registered extra arguments.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::gtk {

// One Exec value of a desktop entry: each argument quoted where the entry
// rules ask for it, with "%" doubled.
std::string desktop_exec_line(const std::vector<std::string>& args);

class XdgAutostart final : public Autostart {
 public:
  // `entry` is none when the per-user configuration folder can't be found.
  XdgAutostart(std::optional<std::filesystem::path> entry, std::string name,
               std::vector<std::string> command);

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  std::optional<std::filesystem::path> entry_;
  std::string name_;
  std::vector<std::string> command_;
};

}  // namespace peloryn::shell::gtk
