/*
 * Opens the settings page in its own window, or reuses the one already open under SETUP_LABEL. A
 * reused window first hears "focus-section" with the asked section, then is restored, shown and
 * focused. A new window gets its title in the stored language, read under the settings mutex, and
 * its page carries the section as a URL fragment. Errors from the shell calls are dropped.
 */
#include "settings_window/settings_window.h"

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/app_state.h"
#include "config/app_config.h"
#include "peloryn/shell/app.h"
#include "string_tables/string_tables.h"

namespace peloryn {

namespace {

void bring_forward(shell::App& app, shell::Window& window, std::string_view section) {
  // Each step drops its own failure; the page hears the section first.
  (void)app.emit("focus-section", nlohmann::json(std::string(section)));
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

// The lock is held only while the stored language is read and translated.
std::string setup_title(shell::App& app) {
  const auto state = managed_app_state(app);
  std::lock_guard lock(state->settings_mutex);
  return translate(state->settings.lang, "app", "setupTitle");
}

shell::WindowDefinition setup_window_definition(std::string title, std::string_view section) {
  shell::WindowDefinition definition;
  definition.label = std::string(SETUP_LABEL);
  // Section "prayers" gives "setup.html#prayers". An empty section gives the bare page.
  definition.page = section.empty() ? "setup.html" : "setup.html#" + std::string(section);
  definition.title = std::move(title);
  definition.inner_size = SETUP_WINDOW_SIZE;
  definition.min_inner_size = SETUP_WINDOW_MIN_SIZE;
  definition.centered = true;
  definition.browser_arguments = std::string(BROWSER_ARGUMENTS);
  return definition;
}

}  // namespace

void open_setup_window(shell::App& app, std::string_view section) {
  // A second call never makes a second window. It only brings the open one forward.
  if (const auto window = app.window(SETUP_LABEL)) {
    bring_forward(app, *window, section);
    return;
  }
  (void)app.create_window(setup_window_definition(setup_title(app), section));
}

}  // namespace peloryn
