// What a tray menu click does. Settings changes go whole through the apply
// path, which rebuilds this menu.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app_state/app_state.h"
#include "commands/commands.h"
#include "peloryn/shell/app.h"
#include "settings_apply/apply_settings.h"
#include "settings_window/settings_window.h"
#include "tray/tray.h"

namespace peloryn {

namespace {

constexpr std::string_view NOTIFY_PREFIX = "notify_";

// One optional "+", then decimal digits only, within 32 bits.
std::optional<std::uint32_t> parse_minutes(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The change a settings item makes to the copy; false for any other id.
bool change_settings(std::string_view id, Settings& settings) {
  if (id == "autostart") {
    settings.autostart = !settings.autostart;
  } else if (id == "adhan") {
    // The mark shows whether reminders play a sound, and sound alone decides
    // that (normalisation derives adhan from it): a checked item silences
    // them, an unchecked one picks the gentle chime.
    settings.sound = settings.adhan ? "off" : "chime";
    settings.adhan = !settings.adhan;
  } else if (id == "notify_off") {
    settings.notify = std::nullopt;
  } else if (id == "size_small") {
    settings.size = "small";
  } else if (id == "size_medium") {
    settings.size = "medium";
  } else if (id.starts_with(NOTIFY_PREFIX)) {
    const auto minutes = parse_minutes(id.substr(NOTIFY_PREFIX.size()));
    if (!minutes) return false;
    settings.notify = *minutes;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void on_tray_menu_event(shell::App& app, const shell::TrayMenuEvent& event) {
  Settings settings = managed_app_state(app)->clone_settings();
  const std::string_view id = event.id;
  if (id == "open") {
    show_city_page(app);
  } else if (id == "city") {
    open_setup_window(app, "city");
  } else if (id == "settings") {
    open_setup_window(app, "");
  } else if (id == "updates") {
    app.tasks().spawn_blocking([&app] { tray_update_task(app); });  // asks the service
  } else if (id == "quit") {
    app.exit(0);
  } else if (change_settings(id, settings)) {
    // Nothing in the tray can show a failed write; the change stays in place.
    (void)apply_settings(app, std::move(settings));
  }
}

}  // namespace peloryn
