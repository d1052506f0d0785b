#pragma once
// The Linux desktop backend: GTK 3 and WebKitGTK 4.1.

#include "peloryn/shell/builder.h"

namespace peloryn::shell::gtk {

class GtkApp;

class GtkBackend final : public Backend {
 public:
  // Opens the display. A later launch in the same session, when the program
  // registered the single-instance guard, hands over its command line and
  // ends the process here with 0.
  Result<std::unique_ptr<App>> build(Registrations registrations, AppContext context) override;
};

}  // namespace peloryn::shell::gtk
