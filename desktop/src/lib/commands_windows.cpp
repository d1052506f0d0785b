// The commands that open pages and windows; they answer null whatever the
// desktop does with the request.

#include <string>

#include "data/data.h"
#include "lib/app_state.h"
#include "lib/apply_settings.h"
#include "lib/commands.h"
#include "lib/commands_bodies.h"
#include "lib/events.h"
#include "lib/settings_window.h"
#include "lib/setup.h"
#include "peloryn/shell/app.h"

namespace peloryn {

namespace {

// The pieces go in as they stand; none is percent-encoded.
std::string city_page_address(const Settings& settings) {
  std::string address = std::string(BASE_URL) + "/";
  if (settings.lang != "en") address += settings.lang + "/";
  address += settings.city->slug + "/";
  if (settings.school == "shia") address += "jafaria/";
  return address + "?utm_source=peloryn-desktop&utm_medium=app";
}

}  // namespace

void show_city_page(shell::App& app) {
  const Settings settings = managed_app_state(app)->clone_settings();
  if (!settings.city) {
    open_setup_window(app, "city");
    return;
  }
  (void)app.opener().open_url(city_page_address(settings));
}

namespace commands {

Answer open_city_page(shell::App& app, const shell::CommandCall&) {
  show_city_page(app);
  return nlohmann::json(nullptr);
}

Answer open_settings(shell::App& app, const shell::CommandCall& call) {
  const auto focus = shell::optional_string_arg(call, "focus");
  if (!focus) return Error{focus.error()};
  open_setup_window(app, focus.value().value_or(""));
  return nlohmann::json(nullptr);
}

Answer save_settings(shell::App& app, const shell::CommandCall& call) {
  auto settings = settings_arg(call);
  if (!settings) return Error{settings.error()};
  const Status applied =
      apply_settings(app, std::move(settings).value(), SettingsSource::settings_page);
  // A save that did not reach settings.json would be lost at the next
  // start: the settings window stays open for the user to see it.
  if (!applied) return Error{applied.error()};
  if (const auto setup = app.window(SETUP_LABEL)) (void)setup->close();
  return nlohmann::json(nullptr);
}

}  // namespace commands

}  // namespace peloryn
