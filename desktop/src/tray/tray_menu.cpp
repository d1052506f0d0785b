// The tray menu, built from the stored settings; its marks are fixed until
// the next build.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_state/app_state.h"
#include "peloryn/shell/app.h"
#include "string_tables/string_tables.h"
#include "tray/tray.h"

namespace peloryn {

namespace {

using shell::MenuEntry;

// Binds one language. Every label comes from section "app", and the three-argument form fills a
// single placeholder.
class MenuLabels {
 public:
  explicit MenuLabels(std::string lang) : lang_(std::move(lang)) {}
  std::string operator()(std::string_view key) const { return translate(lang_, "app", key); }
  std::string operator()(std::string_view key, std::string name, std::string value) const {
    return translate_args(lang_, key, {{std::move(name), std::move(value)}});
  }

 private:
  std::string lang_;
};

// A plain item, never checked and without children.
MenuEntry item(std::string id, std::string label, bool enabled = true) {
  return {MenuEntry::Kind::item, std::move(id), std::move(label), enabled, false, {}};
}

MenuEntry check(std::string id, std::string label, bool checked) {
  return {MenuEntry::Kind::check, std::move(id), std::move(label), true, checked, {}};
}

MenuEntry submenu(std::string id, std::string label, std::vector<MenuEntry> children) {
  return {MenuEntry::Kind::submenu, std::move(id), std::move(label), true, false,
          std::move(children)};
}

// Empty id and label. Only the kind matters.
MenuEntry separator() { return {MenuEntry::Kind::separator, {}, {}, true, false, {}}; }

// notify == 0u is false for an empty optional, so null marks only "notify_off". Notify 10 marks
// "notify_10", and a value outside 0, 5, 10 and 15 marks nothing.
MenuEntry notify_submenu(const MenuLabels& label, std::optional<std::uint32_t> notify) {
  std::vector<MenuEntry> choices = {check("notify_off", label("off"), !notify),
                                    check("notify_0", label("atTime"), notify == 0u)};
  for (const std::uint32_t minutes : {5u, 10u, 15u}) {
    const std::string n = std::to_string(minutes);
    // The label for key "before" has "{n}" filled with the minutes, for example "5".
    choices.push_back(check("notify_" + n, label("before", "n", n), notify == minutes));
  }
  return submenu("notify", label("notifications"), std::move(choices));
}

// A size that is neither "small" nor "medium" leaves both unmarked.
MenuEntry size_submenu(const MenuLabels& label, const std::string& size) {
  return submenu("size", label("size"),
                 {check("size_small", label("small"), size == "small"),
                  check("size_medium", label("medium"), size == "medium")});
}

// Without a city, "open" is disabled and its "{city}" is filled with an empty name. The ids here
// are what the menu's events report.
std::vector<MenuEntry> menu_entries(const Settings& settings) {
  const MenuLabels label(settings.lang);
  const std::string city_name = settings.city ? settings.city->name : std::string();
  return {
      item("open", label("trayOpen", "city", city_name), settings.city.has_value()),
      item("city", label("trayCity")),
      item("settings", label("traySettings")),
      separator(),
      notify_submenu(label, settings.notify),
      check("adhan", label("adhan"), settings.adhan),
      check("autostart", label("autostart"), settings.autostart),
      size_submenu(label, settings.size),
      separator(),
      item("updates", label("trayUpdates")),
      item("quit", label("trayQuit")),
  };
}

}  // namespace

Result<shell::Menu> build_tray_menu(shell::App& app) {
  // Works on a copy, so the menu is built from one consistent snapshot.
  const Settings settings = managed_app_state(app)->clone_settings();
  return app.tray().create_menu(menu_entries(settings));
}

// The menu is built even without the icon; it replaces the old one only
// when both exist.
void rebuild_tray_menu(shell::App& app) {
  auto menu = build_tray_menu(app);
  // A failed build keeps the current menu in place.
  if (!menu) return;
  // The tray belongs to the main thread: at once there, else posted.
  app.run_on_main_thread([&app, menu = std::move(menu).value()]() mutable {
    // The icon is checked where the menu is installed, so a menu built before create_tray_icon
    // finishes is dropped.
    if (app.tray().has_icon(TRAY_ID)) (void)app.tray().set_menu(TRAY_ID, std::move(menu));
  });
}

}  // namespace peloryn
