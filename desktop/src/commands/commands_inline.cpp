// The commands answered on the main thread.

#include <mutex>

#include "app_state/app_state.h"
#include "commands/commands_bodies.h"
#include "peloryn/shell/app.h"
#include "settings_model/settings_file.h"
#include "updates/updates.h"
#include "widget_window/widget_fit.h"

namespace peloryn::commands {

// Answers the settings as a value built from a clone of the managed state's settings.
Answer get_settings(shell::App& app, const shell::CommandCall&) {
  return settings_to_value(managed_app_state(app)->clone_settings());
}

Answer set_expanded(shell::App& app, const shell::CommandCall& call) {
  const auto expanded = shell::bool_arg(call, "expanded");
  // An "expanded" argument that cannot be read as a boolean answers its error, and nothing is
  // changed.
  if (!expanded) return Error{expanded.error()};
  const auto state = managed_app_state(app);
  // Held across the write, so no other settings change interleaves with it.
  std::lock_guard lock(state->settings_mutex);
  // Only a real change is written, so repeated calls with the same value leave the settings file
  // untouched.
  if (state->settings.expanded != expanded.value()) {
    state->settings.expanded = expanded.value();
    (void)write_settings(app.paths(), state->settings);  // the page has nothing to show
  }
  return nlohmann::json(nullptr);
}

Answer install_update(shell::App& app, const shell::CommandCall&) {
  open_update_page(app);
  return nlohmann::json(nullptr);
}

Answer app_info(shell::App& app, const shell::CommandCall&) {
  const auto state = managed_app_state(app);
  bool vibrancy = false;
  {
    // The flag is read under its own mutex, and the lock is released before the answer is built.
    std::lock_guard lock(state->vibrancy_mutex);
    vibrancy = state->vibrancy;
  }
  return nlohmann::json{{"version", app.version()}, {"vibrancy", vibrancy}};
}

Answer fit_widget(shell::App& app, const shell::CommandCall& call) {
  // The arguments are checked in turn: width, height, then expanded. The first one missing or
  // malformed answers its error, and the widget is not fitted.
  const auto width = shell::number_arg(call, "width");
  if (!width) return Error{width.error()};
  const auto height = shell::number_arg(call, "height");
  if (!height) return Error{height.error()};
  const auto expanded = shell::bool_arg(call, "expanded");
  if (!expanded) return Error{expanded.error()};
  peloryn::fit_widget(app, width.value(), height.value(), expanded.value());
  return nlohmann::json(nullptr);
}

}  // namespace peloryn::commands
