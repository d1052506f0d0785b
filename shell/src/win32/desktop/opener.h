#pragma once
// Opens addresses with the user's default browser (ShellExecuteW).

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::win32 {

class ShellOpener final : public UrlOpener {
 public:
  // Only web addresses: anything else would start a program or open a file.
  Status open_url(std::string_view url) override;
};

}  // namespace peloryn::shell::win32
