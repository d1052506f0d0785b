// The commands that open pages and windows; they answer null whatever the
// desktop does with the request.

#include <string>

#include "app_state/app_state.h"
#include "app_state/events.h"
#include "commands/commands.h"
#include "commands/commands_bodies.h"
#include "peloryn/shell/app.h"
#include "service_client/service_client.h"
#include "settings_apply/apply_settings.h"
#include "settings_window/settings_window.h"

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
