#include "settings_apply/sync_autostart.h"

#include "peloryn/shell/app.h"

namespace peloryn {

void sync_autostart(shell::App& app, bool wanted) {
  shell::Autostart& autostart = app.autostart();
  const auto enabled = autostart.is_enabled();
  if (!enabled) {
    // Unknown state: make sure a wanted entry exists, touch nothing else.
    if (wanted) (void)autostart.enable();
    return;
  }
  if (enabled.value() == wanted) return;
  if (wanted) {
    (void)autostart.enable();
  } else {
    (void)autostart.disable();
  }
}

}  // namespace peloryn
