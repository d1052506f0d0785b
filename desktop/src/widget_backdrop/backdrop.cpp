// The widget backdrop follows the clock choice: see-through while the
// classic clock is off. `vibrancy` records what the window really got.

#include "widget_backdrop/backdrop.h"

#include <memory>
#include <mutex>

#include "app_state/app_state.h"
#include "config/app_config.h"
#include "peloryn/shell/app.h"

namespace peloryn {

void set_widget_backdrop(shell::App& app, bool on) {
  app.run_on_main_thread([&app, on] { apply_widget_backdrop(app, on); });
}

void apply_widget_backdrop(shell::App& app, bool on) {
  const auto widget = app.window(WIDGET_LABEL);
  if (!widget) return;
  const auto applied = widget->set_backdrop(on);
  const bool vibrancy = applied.ok() && applied.value();
  const auto state = managed_app_state(app);
  std::lock_guard lock(state->vibrancy_mutex);
  state->vibrancy = vibrancy;
}

}  // namespace peloryn
