/*
 * Tests the tray against a headless shell app: the menu built from the stored settings, the icon
 * and its handlers, and what each menu id or icon event changes. Each Tray test gets its own
 * folder, an app with four registered facilities, and an AppState holding the Berlin settings.
 * Checks read the app's records: emitted events, journal, opened URLs, windows, autostart changes
 * and tray menu changes. They also read the settings file under the folder's config path. Clicks
 * go through on_tray_menu_event just as the icon's menu handler does. The death tests show that a
 * missing default icon or AppState aborts.
 */
#include "tray/tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app_state/app_state.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/headless.h"
#include "process_env.h"
#include "service_client/service_client.h"
#include "test_http_server.h"
#include "updates/updates.h"

namespace peloryn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::MenuEntry;
using shell::TrayIconEvent;

// A 2 by 1 icon whose eight bytes are four RGBA bytes for each of its two pixels; the icon test
// expects width, height and bytes to reach the tray icon unchanged.
const shell::Icon ICON{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};

// Registers the same four facilities, in this order, for every HeadlessApp these tests make.
shell::Registrations facilities() {
  shell::Registrations registrations;
  for (const auto name : {shell::registration::NOTIFICATIONS, shell::registration::AUTOSTART,
                          shell::registration::OPENER, shell::registration::PROCESS}) {
    registrations.order.emplace_back(name);
  }
  return registrations;
}

// The icon defaults to ICON; the death test passes nullopt to reach create_tray_icon's abort. The
// product name is the tooltip the icon test expects.
shell::AppContext context(std::optional<shell::Icon> icon = ICON) {
  shell::AppContext context;
  context.product_name = "Peloryn";
  context.version = "1.0.0";
  context.default_window_icon = std::move(icon);
  return context;
}

// The name joins the process id and the test's name, so tests and parallel test processes never
// share a folder. Leftovers from an earlier run are removed first, so settings_file never sees an
// older save. current_test_info is only non-null inside a test, and this is only called from
// Tray's member initialiser.
fs::path fresh_root() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path root = fs::temp_directory_path() /
                        ("peloryn-tray-" + std::to_string(::getpid()) + "-" + info->name());
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// settings_file and OtherIdsDoNothing look under root/config, so the config path set here is where
// saved settings must land.
shell::HeadlessOptions options(const fs::path& root) {
  shell::HeadlessOptions options;
  options.paths = shell::AppPaths{root / "config", root / "data", root / "data" / "logs"};
  options.autostart_enabled = true;
  return options;
}

// OtherIdsDoNothing compares stored() with a fresh berlin(), and store normalizes once more, so
// normalizing this value a second time must leave it equal.
Settings berlin() {
  Settings settings = normalize_settings(default_settings());
  settings.city = City{"de/berlin", "Berlin", "", "DE", "Europe/Berlin"};
  return settings;
}

// One line per entry, children indented under their submenu.
void describe(const std::vector<MenuEntry>& entries, const std::string& indent,
              std::vector<std::string>& lines) {
  // Depth first: each submenu's children follow it at two more spaces of indent. For example,
  // "submenu notify" is followed by "  check[x] notify_0".
  for (const MenuEntry& entry : entries) {
    std::string line = indent;
    switch (entry.kind) {
      case MenuEntry::Kind::item:
        line += "item";
        break;
      case MenuEntry::Kind::check:
        line += entry.checked ? "check[x]" : "check[ ]";
        break;
      case MenuEntry::Kind::submenu:
        line += "submenu";
        break;
      case MenuEntry::Kind::separator:
        line += "---";
        break;
    }
    // Parts are added only when present, so a separator is described as "---" alone.
    if (!entry.id.empty()) line += " " + entry.id;
    if (!entry.label.empty()) line += " \"" + entry.label + "\"";
    if (!entry.enabled) line += " (disabled)";
    lines.push_back(line);
    describe(entry.children, indent + "  ", lines);
  }
}

std::vector<std::string> describe(const shell::Menu& menu) {
  std::vector<std::string> lines;
  describe(menu.entries, "", lines);
  return lines;
}

// Returns the first match in pre-order, pointing into entries, so the menu must still be alive.
// Calls on a temporary menu from last_set_menu() use the pointer within the same full expression.
const MenuEntry* find_entry(const std::vector<MenuEntry>& entries, std::string_view id) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
    if (const MenuEntry* child = find_entry(entry.children, id)) return child;
  }
  return nullptr;
}

// Only direct children count. A missing submenu gives an empty set, so the comparison fails
// instead of dereferencing null.
std::set<std::string> checked_in(const shell::Menu& menu, std::string_view submenu) {
  std::set<std::string> checked;
  const MenuEntry* parent = find_entry(menu.entries, submenu);
  if (!parent) return checked;
  for (const MenuEntry& child : parent->children) {
    if (child.checked) checked.insert(child.id);
  }
  return checked;
}

// Reads the raw JSON from the source tree rather than calling translate, so the label test does
// not depend on the code it checks. at() throws if the section or key is absent.
std::string app_text(const std::string& lang, const std::string& key) {
  std::ifstream file(std::string(PELORYN_SOURCE_DIR) + "/src/i18n/" + lang + ".json");
  return json::parse(file).at("app").at(key).get<std::string>();
}

// Replaces only the first occurrence. If the placeholder is absent, find gives npos and replace
// throws std::out_of_range, failing the test.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
  return text;
}

class Tray : public ::testing::Test {
 protected:
  // Members initialise in declaration order, root before app, so the folder exists when
  // options(root) is used.
  Tray() { app.manage(std::make_shared<AppState>(berlin())); }
  ~Tray() override {
    (void)app.task_pool().wait_idle();
    fs::remove_all(root);
  }

  // Writes straight into AppState under its mutex, with no file, event or journal entry. That is
  // why OtherIdsDoNothing can call it repeatedly and still expect no settings.json.
  void store(Settings settings) {
    const auto state = app.state<AppState>();
    std::lock_guard lock(state->settings_mutex);
    state->settings = normalize_settings(std::move(settings));
  }
  Settings stored() { return app.state<AppState>()->clone_settings(); }

  // On failure the error is reported and an empty menu is returned, so the test goes on and fails
  // in its comparisons instead of stopping.
  shell::Menu built() {
    auto menu = build_tray_menu(app);
    EXPECT_TRUE(menu.ok()) << (menu.ok() ? "" : menu.error());
    return menu.ok() ? menu.value() : shell::Menu{};
  }
  // The menu from the last recorded tray menu change. With none there is an empty menu, on which
  // find_entry returns nullptr.
  shell::Menu last_set_menu() const {
    const auto changes = app.tray_menu_changes();
    return changes.empty() ? shell::Menu{} : changes.back().menu;
  }
  // Gives a null json when no file was written.
  json settings_file() const {
    std::ifstream file(root / "config" / "settings.json");
    return file ? json::parse(file) : json();
  }
  std::vector<shell::EmittedEvent> events_named(std::string_view name) const {
    std::vector<shell::EmittedEvent> found;
    for (auto& event : app.emitted_events()) {
      if (event.name == name) found.push_back(event);
    }
    return found;
  }
  void click(std::string id) { on_tray_menu_event(app, shell::TrayMenuEvent{std::move(id)}); }

  const fs::path root = fresh_root();
  shell::HeadlessApp app{facilities(), context(), options(root)};
};

TEST_F(Tray, TheMenuHasTheEntriesInOrderWithTheirLabelsAndMarks) {
  EXPECT_EQ(describe(built()),
            (std::vector<std::string>{
                "item open \"Open Berlin on Peloryn\"",
                "item city \"Change city…\"",
                "item settings \"Settings…\"",
                "---",
                "submenu notify \"Prayer reminders\"",
                "  check[ ] notify_off \"Off\"",
                "  check[x] notify_0 \"At prayer time\"",
                "  check[ ] notify_5 \"5 minutes before\"",
                "  check[ ] notify_10 \"10 minutes before\"",
                "  check[ ] notify_15 \"15 minutes before\"",
                "check[ ] adhan \"Play a sound with reminders\"",
                std::string("check[x] autostart \"") +
                    (std::string_view(PELORYN_WORDING) == "windows" ? "Start with Windows"
                                                                    : "Start at login") +
                    "\"",
                "submenu size \"Size\"",
                "  check[x] size_small \"Small\"",
                "  check[ ] size_medium \"Medium\"",
                "---",
                "item updates \"Check for updates\"",
                "item quit \"Quit Peloryn\"",
            }));
}

TEST_F(Tray, WithoutACityOpenIsDisabledAndNamesNoCity) {
  Settings settings = berlin();
  settings.city.reset();
  store(settings);
  const shell::Menu menu = built();
  ASSERT_FALSE(menu.entries.empty());
  // The two spaces are the {city} placeholder filled with nothing when no city is stored.
  EXPECT_EQ(describe(menu).front(), "item open \"Open  on Peloryn\" (disabled)");
  EXPECT_EQ(describe(menu)[1], "item city \"Change city…\"");
}

TEST_F(Tray, ExactlyTheStoredChoicesAreChecked) {
  // One case for each of the five reminder choices. Each must leave exactly its own id checked and
  // the other four unchecked.
  const std::vector<std::pair<std::optional<std::uint32_t>, std::string>> notify_cases = {
      {std::nullopt, "notify_off"},
      {0, "notify_0"},
      {5, "notify_5"},
      {10, "notify_10"},
      {15, "notify_15"}};
  for (const auto& [notify, id] : notify_cases) {
    Settings settings = berlin();
    settings.notify = notify;
    store(settings);
    EXPECT_EQ(checked_in(built(), "notify"), std::set<std::string>{id}) << id;
  }
  for (const std::string size : {"small", "medium"}) {
    Settings settings = berlin();
    settings.size = size;
    store(settings);
    EXPECT_EQ(checked_in(built(), "size"), std::set<std::string>{"size_" + size}) << size;
  }
  // Sound and autostart are set to opposite values in each round, so one mark cannot be mistaken
  // for the other.
  for (const bool on : {false, true}) {
    Settings settings = berlin();
    settings.sound = on ? "chime" : "off";
    settings.autostart = !on;
    store(settings);
    const shell::Menu menu = built();
    ASSERT_NE(find_entry(menu.entries, "adhan"), nullptr);
    EXPECT_EQ(find_entry(menu.entries, "adhan")->checked, on);
    EXPECT_EQ(find_entry(menu.entries, "autostart")->checked, !on);
  }
}

TEST_F(Tray, LabelsComeFromTheSettingsLanguage) {
  Settings settings = berlin();
  settings.lang = "de";
  store(settings);
  const shell::Menu menu = built();
  ASSERT_NE(find_entry(menu.entries, "open"), nullptr);
  const std::string open = replaced(app_text("de", "trayOpen"), "{city}", "Berlin");
  // Ensures the German text differs from the English, so a fallback to English could not pass the
  // checks below.
  ASSERT_NE(open, "Open Berlin on Peloryn");
  EXPECT_EQ(find_entry(menu.entries, "open")->label, open);
  EXPECT_EQ(find_entry(menu.entries, "notify_10")->label,
            replaced(app_text("de", "before"), "{n}", "10"));
  EXPECT_EQ(find_entry(menu.entries, "quit")->label, app_text("de", "trayQuit"));
}

TEST_F(Tray, TheShellsCreationErrorIsReturned) {
  app.set_failing_menu_entry("size_medium");
  const auto menu = build_tray_menu(app);
  ASSERT_FALSE(menu.ok());
  EXPECT_NE(menu.error().find("size_medium"), std::string::npos);

  // Clears the entry failure first, so the next assertion fails only through the tray_create_menu
  // facility.
  app.set_failing_menu_entry(std::nullopt);
  app.set_failure(shell::HeadlessFacility::tray_create_menu);
  EXPECT_FALSE(build_tray_menu(app).ok());
}

TEST_F(Tray, TheIconIsCreatedWithItsParametersAndHandlers) {
  ASSERT_TRUE(create_tray_icon(app).ok());
  const auto icons = app.tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  const shell::TrayIconDefinition& icon = icons[0];
  EXPECT_EQ(icon.id, "peloryn");
  EXPECT_EQ(icon.icon.width, ICON.width);
  EXPECT_EQ(icon.icon.height, ICON.height);
  EXPECT_EQ(icon.icon.rgba, ICON.rgba);
  EXPECT_EQ(icon.tooltip, "Peloryn");
  EXPECT_FALSE(icon.menu_on_left_click);
  // The icon carries the same menu that build_tray_menu gives for the same settings.
  EXPECT_EQ(describe(icon.menu), describe(built()));

  ASSERT_TRUE(icon.on_icon_event && icon.on_menu_event);
  // A default-constructed event counts as a left-button release, since only those toggle the
  // widget (see OnlyALeftButtonReleaseTogglesTheWidget).
  icon.on_icon_event(app, TrayIconEvent{});
  EXPECT_EQ(events_named("toggle-expand").size(), 1u);
  icon.on_menu_event(app, shell::TrayMenuEvent{"quit"});
  EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(Tray, AFailedMenuOrIconIsReturnedAndNoIconRemains) {
  app.set_failing_menu_entry("quit");
  // A menu that cannot be built stops the icon from being created.
  EXPECT_FALSE(create_tray_icon(app).ok());
  app.set_failing_menu_entry(std::nullopt);
  app.set_failure(shell::HeadlessFacility::tray_create_icon);
  EXPECT_FALSE(create_tray_icon(app).ok());
  // Neither of the two failures leaves an icon behind.
  EXPECT_TRUE(app.tray_icons().empty());
}

TEST_F(Tray, WindowAndPageItemsOpenWhatTheyName) {
  click("open");
  const auto urls = app.opened_urls();
  ASSERT_EQ(urls.size(), 1u);
  // rfind from position 0 returns 0 only when the URL begins with BASE_URL followed by "/".
  EXPECT_EQ(urls[0].rfind(std::string(BASE_URL) + "/", 0), 0u) << urls[0];
  EXPECT_NE(urls[0].find("/de/berlin/"), std::string::npos) << urls[0];

  click("city");
  const auto window = app.headless_window("setup");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->definition().page, "setup.html#city");

  // The open window is brought forward and told the (empty) section.
  app.clear_records();
  click("settings");
  const auto focus = events_named("focus-section");
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].payload, json(""));
  ASSERT_TRUE(window->close().ok());
  // With the window closed, the click opens a new one on the plain page, without a section.
  click("settings");
  ASSERT_NE(app.headless_window("setup"), nullptr);
  EXPECT_EQ(app.headless_window("setup")->definition().page, "setup.html");
  EXPECT_TRUE(events_named("settings-changed").empty());
}

TEST_F(Tray, QuitAsksTheLoopToEndWithZero) {
  click("quit");
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_EQ(app.journal(), std::vector<std::string>{"exit 0"});
}

TEST_F(Tray, AutostartFlipsAndEachClickIsAppliedWhole) {
  // The icon must exist for the menu update after a click to be recorded in tray_menu_changes.
  ASSERT_TRUE(create_tray_icon(app).ok());
  click("autostart");
  EXPECT_FALSE(stored().autostart);
  // The default passed to value is the opposite of the expected value, so a missing key fails the
  // check.
  EXPECT_EQ(settings_file().value("autostart", true), false);
  EXPECT_EQ(app.autostart_changes(), std::vector<bool>{false});
  EXPECT_FALSE(find_entry(last_set_menu().entries, "autostart")->checked);

  click("autostart");
  EXPECT_TRUE(stored().autostart);
  EXPECT_EQ(settings_file().value("autostart", false), true);
  EXPECT_EQ(app.autostart_changes(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(find_entry(last_set_menu().entries, "autostart")->checked);
  EXPECT_EQ(events_named("settings-changed").size(), 2u);
}

TEST_F(Tray, ReminderAndSizeItemsStoreTheirValueAndTheMenuFollows) {
  ASSERT_TRUE(create_tray_icon(app).ok());
  click("notify_10");
  EXPECT_EQ(stored().notify, 10u);
  EXPECT_EQ(checked_in(last_set_menu(), "notify"), std::set<std::string>{"notify_10"});
  const auto changed = events_named("settings-changed");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].target, std::nullopt);
  EXPECT_EQ(changed[0].payload.at("notify"), 10);

  click("notify_off");
  EXPECT_EQ(stored().notify, std::nullopt);
  EXPECT_TRUE(settings_file().at("notify").is_null());

  click("size_medium");
  EXPECT_EQ(stored().size, "medium");
  EXPECT_EQ(checked_in(last_set_menu(), "size"), std::set<std::string>{"size_medium"});
  click("size_small");
  EXPECT_EQ(stored().size, "small");
}

TEST_F(Tray, ANotifyIdCarriesAnUnsigned32BitDecimal) {
  // A leading plus and leading zeros are accepted: "notify_+5" and "notify_005" both store 5.
  for (const auto& [id, minutes] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"notify_+5", 5}, {"notify_15", 15}, {"notify_0", 0}, {"notify_005", 5}}) {
    store(berlin());
    app.clear_records();
    click(id);
    EXPECT_EQ(stored().notify, minutes) << id;
    EXPECT_EQ(events_named("settings-changed").size(), 1u) << id;
  }
  // Out of the allowed set, yet a number: applied, and normalisation decides.
  app.clear_records();
  // 4294967295 is the largest unsigned 32-bit value. One more, 4294967296, is among the ignored
  // ids in OtherIdsDoNothing.
  click("notify_4294967295");
  EXPECT_EQ(events_named("settings-changed").size(), 1u);
}

TEST_F(Tray, OtherIdsDoNothing) {
  // Rejected forms include an empty number, a sign alone or repeated, a minus sign, spaces, hex,
  // trailing text, overflow and wrong case, as well as bare or unknown ids.
  for (const std::string id : {"notify_", "notify_+", "notify_5x", "notify_4294967296", "notify_-5",
                               "notify_ 5", "notify_5 ", "notify_++5", "notify_0x5", "Notify_5",
                               "notify", "size", "size_large", "bogus", ""}) {
    store(berlin());
    app.clear_records();
    click(id);
    EXPECT_EQ(app.journal(), std::vector<std::string>{}) << id;
    EXPECT_EQ(stored(), berlin()) << id;
  }
  // None of the ignored clicks saved anything.
  EXPECT_FALSE(fs::exists(root / "config" / "settings.json"));
}

// The item's mark is whether reminders play a sound: a click on the checked
// item silences them whatever sound was chosen, one on the unchecked item
// picks the chime.
TEST_F(Tray, AdhanTurnsTheReminderSoundOffAndOn) {
  struct Case {
    std::string before, after;
  };
  ASSERT_TRUE(create_tray_icon(app).ok());
  for (const auto& [before, after] :
       std::vector<Case>{{"chime", "off"}, {"adhan", "off"}, {"off", "chime"}}) {
    Settings settings = berlin();
    settings.sound = before;
    store(settings);
    app.clear_records();
    click("adhan");
    EXPECT_EQ(stored().sound, after) << before;
    // The adhan flag follows the sound: on exactly when the sound is not "off".
    EXPECT_EQ(stored().adhan, after != "off") << before;
    EXPECT_EQ(settings_file().value("sound", ""), after) << before;
    EXPECT_EQ(settings_file().value("adhan", before == "off"), after != "off") << before;
    ASSERT_NE(find_entry(last_set_menu().entries, "adhan"), nullptr) << before;
    EXPECT_EQ(find_entry(last_set_menu().entries, "adhan")->checked, after != "off") << before;
    const auto changed = events_named("settings-changed");
    ASSERT_EQ(changed.size(), 1u) << before;
    EXPECT_EQ(changed[0].payload.at("sound"), after) << before;
  }
}

TEST_F(Tray, OnlyALeftButtonReleaseTogglesTheWidget) {
  using Kind = TrayIconEvent::Kind;
  using Button = TrayIconEvent::Button;
  using State = TrayIconEvent::ButtonState;
  // The position {10, 20} plays no part; the toggle goes to the "widget" target with a null
  // payload.
  on_tray_icon_event(app, {Kind::click, Button::left, State::up, {10, 20}});
  EXPECT_EQ(app.journal(), std::vector<std::string>{"emit widget toggle-expand"});
  const auto toggles = events_named("toggle-expand");
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].target, "widget");
  EXPECT_TRUE(toggles[0].payload.is_null());

  app.clear_records();
  // Every other button, button state and event kind leaves the journal empty.
  for (const TrayIconEvent event : std::vector<TrayIconEvent>{
           {Kind::click, Button::left, State::down, {}},
           {Kind::click, Button::right, State::up, {}},
           {Kind::click, Button::right, State::down, {}},
           {Kind::click, Button::middle, State::up, {}},
           {Kind::double_click, Button::left, State::up, {}},
           {Kind::enter, Button::left, State::up, {}},
           {Kind::move, Button::left, State::up, {}},
           {Kind::leave, Button::left, State::up, {}},
       }) {
    on_tray_icon_event(app, event);
  }
  EXPECT_EQ(app.journal(), std::vector<std::string>{});
}

TEST_F(Tray, AFailedToggleIsDropped) {
  // With emitting made to fail, the toggle is lost and nothing is recorded or raised.
  app.set_failure(shell::HeadlessFacility::emit);
  on_tray_icon_event(app, TrayIconEvent{});
  EXPECT_TRUE(app.emitted_events().empty());
}

// Each click starts its own check on the task runtime and returns at once.
TEST_F(Tray, UpdatesStartsAManualCheckAsATask) {
  testing::TestHttpServer server;
  // Every manifest answer is held for up to an hour until release_held, so both checks are still
  // in flight when the counts are taken.
  server.answer(std::string(UPDATE_MANIFEST_PATH),
                {200, R"({"version":"99.0.0"})", "application/json", std::chrono::hours(1)});
  ServiceEnv env;
  env.base_url = server.base_url();
  env.timeout = std::chrono::seconds(60);
  app.manage(std::make_shared<ServiceEnv>(env));

  click("updates");
  click("updates");
  EXPECT_TRUE(events_named("update-available").empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls until both requests arrive, giving up after 60 seconds, so a slow start fails the count
  // below instead of hanging the test.
  while (server.request_count() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(server.request_count(), 2u);  // the second began while the first was held
  EXPECT_TRUE(events_named("update-available").empty());
  server.release_held();
  // Once released, both held checks can finish; waiting for the pool ensures their events are
  // recorded before they are read.
  ASSERT_TRUE(app.task_pool().wait_idle());

  const auto available = events_named("update-available");
  ASSERT_EQ(available.size(), 2u);
  EXPECT_EQ(available[0].payload, json("99.0.0"));
  // Each of the two checks reports the version and opens a page.
  EXPECT_EQ(app.opened_urls().size(), 2u);  // a manual check opens the download page
}

TEST(TrayDeathTest, NoDefaultWindowIconIsUnrecoverable) {
  shell::HeadlessApp app{facilities(), context(std::nullopt)};
  app.manage(std::make_shared<AppState>(berlin()));
  // EXPECT_EXIT runs the call in a child process that must abort with "app icon" in its output.
  EXPECT_EXIT((void)create_tray_icon(app), ::peloryn::testing::aborted(), "app icon");
}

TEST(TrayDeathTest, MissingAppStateIsUnrecoverable) {
  shell::HeadlessApp app{facilities(), context()};
  // Both the menu build and a menu click need AppState, and each aborts when none is managed.
  EXPECT_EXIT((void)build_tray_menu(app), ::peloryn::testing::aborted(), "AppState");
  EXPECT_EXIT(on_tray_menu_event(app, {"quit"}), ::peloryn::testing::aborted(), "AppState");
}

}  // namespace
}  // namespace peloryn
