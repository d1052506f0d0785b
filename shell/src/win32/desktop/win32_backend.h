#pragma once
// The Windows backend: Win32 windows whose web content comes from the host
// that the backend is given.

#include <functional>
#include <memory>

#include "desktop/web_content.h"
#include "peloryn/shell/builder.h"

namespace peloryn::shell::win32 {

// Makes the windows' web content host for the application; an error ends
// the build.
using WebContentHostFactory =
    std::function<Result<std::unique_ptr<WebContentHost>>(const AppContext&)>;

class Win32Backend final : public Backend {
 public:
  explicit Win32Backend(WebContentHostFactory hosts) : hosts_(std::move(hosts)) {}
  // Makes the process DPI aware. A later launch in the same logon, when the
  // program registered the single-instance guard, hands over its command
  // line and ends the process here with 0, before any window of its own.
  // The default window icon is the program file's own where it has one.
  Result<std::unique_ptr<App>> build(Registrations registrations, AppContext context) override;

 private:
  WebContentHostFactory hosts_;
};

}  // namespace peloryn::shell::win32
