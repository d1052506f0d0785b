// The widget backdrop follows the clock choice: see-through while the
// classic clock is off. `vibrancy` records what the window really got.

#include "lib/backdrop.h"

#include <memory>
#include <mutex>

#include "app_state/app_state.h"
#include "config/app_config.h"
#include "desktop_layer/win32_backdrop.h"
#include "peloryn/shell/app.h"

namespace peloryn {

namespace {

// Only a Win32 window with the Win32 calls at hand can have the backdrop.
bool set_backdrop_of(shell::App& app, const shell::Window& widget, bool on) {
  const auto handle = widget.native_handle();
  if (!handle || handle.value().kind != shell::NativeHandle::Kind::win32 ||
      !handle.value().value) {
    return false;
  }
  const auto api = app.state<win32::Api>();
  if (!api) return false;
  return win32::set_backdrop(*api, handle.value().value, on);
}

}  // namespace

void set_widget_backdrop(shell::App& app, bool on) {
  app.run_on_main_thread([&app, on] { apply_widget_backdrop(app, on); });
}

void apply_widget_backdrop(shell::App& app, bool on) {
  const auto widget = app.window(WIDGET_LABEL);
  if (!widget) return;
  const bool vibrancy = set_backdrop_of(app, *widget, on);
  const auto state = managed_app_state(app);
  std::lock_guard lock(state->vibrancy_mutex);
  state->vibrancy = vibrancy;
}

}  // namespace peloryn
