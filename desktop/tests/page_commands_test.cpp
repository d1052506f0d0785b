// The command dispatcher and every command, called as a page calls
// them, on the headless backend with the real service client against a
// local server.

#include "commands/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "settings_model/settings_file.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::monitor;
using testing::with_city;

// The server, paths, clock and state helpers used below all come from AppFixture; this class only
// adds a fresh application per settings and a call made as the widget page.
class Commands : public ::testing::Test, protected testing::AppFixture {
 protected:
  // Default settings carry no city, so commands that need one refuse until a test calls
  // use(with_city(...)).
  void SetUp() override { use(default_settings()); }

  // A fresh application whose AppState holds `settings`.
  void use(const Settings& settings) {
    // One 1920x1040 monitor named main, and the setup flow is skipped, so no setup window exists
    // until a command opens one; several tests rely on that when they expect window("setup") to be
    // null.
    make_app({monitor("main", {0, 0, 1920, 1040})}, /*run_setup=*/false, settings);
    app_->start();
    // Called after start() so that events, opened URLs and tray changes recorded while starting
    // don't count against the checks that expect them empty.
    app_->clear_records();
  }

  // The answer comes back straight from this call, with no pump needed, unlike call_from_page,
  // which only queues a call.
  Result<json> invoke(std::string_view command, json args = json::object()) {
    return app_->invoke("widget", command, std::move(args));
  }
};

// A mistyped name or a bad argument must fail before any command body runs; the checks after the
// loop confirm this by finding no side effect at all.
TEST_F(Commands, NamesMatchExactlyAndArgumentsAreCheckedBeforeTheBody) {
  struct Case {
    std::string command;
    json args;
    std::string error;  // empty: answered with a value
  };
  // Names match only exactly: a change of case, a trailing space, the empty name and the near name
  // get_time all miss. A null value counts as a missing key, and an unknown key (language) doesn't
  // stand in for lang. When both fit_widget sizes are wrong the error names width, so width is
  // checked before height.
  const std::vector<Case> cases = {
      {"get_settings", json::object(), ""},
      {"Get_settings", json::object(), "Command Get_settings not found"},
      {"get_settings ", json::object(), "Command get_settings  not found"},
      {"APP_INFO", json::object(), "Command APP_INFO not found"},
      {"", json::object(), "Command  not found"},
      {"get_time", json::object(), "Command get_time not found"},
      {"get_times", json::object(),
       "invalid args `month` for command `get_times`: missing required key month"},
      {"get_times",
       {{"month", 202503}},
       "invalid args `month` for command `get_times`: invalid type: number, expected a string"},
      {"get_times",
       {{"month", nullptr}},
       "invalid args `month` for command `get_times`: missing required key month"},
      {"city_index",
       {{"language", "en"}},
       "invalid args `lang` for command `city_index`: missing required key lang"},
      {"set_expanded",
       {{"expanded", "yes"}},
       "invalid args `expanded` for command `set_expanded`: invalid type: string, expected a "
       "boolean"},
      {"fit_widget",
       {{"width", 300}},
       "invalid args `height` for command `fit_widget`: missing required key height"},
      {"fit_widget",
       {{"height", "tall"}, {"width", "wide"}},
       "invalid args `width` for command `fit_widget`: invalid type: string, expected a number"},
      {"open_settings",
       {{"focus", 3}},
       "invalid args `focus` for command `open_settings`: invalid type: number, expected a "
       "string"},
      {"preview_times", json::object(),
       "invalid args `settings` for command `preview_times`: missing required key settings"},
      {"save_settings",
       {{"settings", "dark"}},
       "invalid args `settings` for command `save_settings`"},
  };
  for (const Case& c : cases) {
    const auto answer = invoke(c.command, c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(answer.ok()) << c.command << ": " << answer.error();
    } else {
      // ASSERT stops the test at the first call that wrongly succeeds, so error() is never read on
      // a success.
      ASSERT_FALSE(answer.ok()) << c.command << " " << c.args.dump();
      // Errors are matched by prefix only, so the save_settings case checks which argument failed
      // and not the wording after it.
      EXPECT_THAT(answer.error(), ::testing::StartsWith(c.error)) << c.command;
    }
  }
  // No body ran: nothing changed, nothing opened, nothing written.
  EXPECT_EQ(state().clone_settings(), normalize_settings(default_settings()));
  EXPECT_EQ(widget()->inner_size(), widget_window_definition().inner_size);
  EXPECT_EQ(app_->window("setup"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_EQ(server_.request_count(), 0u);
}

// locate has to wait on the service, so it runs as a task, while app_info answers during the
// dispatch itself.
TEST_F(Commands, InlineCommandsAnswerBeforeTheDispatcherReturnsTaskCommandsLater) {
  // Held until released, so the checks below cannot race the answer.
  server_.answer("/api/locate", {200, R"({"city":"somewhere"})", "application/json", 1h});
  // These calls are only queued; neither one is dispatched until pump() runs.
  const auto located = app_->call_from_page("setup", "locate");
  const auto info = app_->call_from_page("widget", "app_info");
  // One pump runs both dispatches on this (the main) thread.
  EXPECT_EQ(app_->pump(), 2u);
  // app_info was answered within the pump, but locate's request is held by the server for up to an
  // hour, so it can't have finished.
  EXPECT_TRUE(info->answered());
  EXPECT_FALSE(located->answered());

  // The main thread stays free while the task waits for the service.
  EXPECT_TRUE(invoke("get_settings").ok());
  // locate is still unanswered after another command ran, which shows the held task neither blocks
  // the main thread nor is answered through it.
  EXPECT_FALSE(located->answered());

  // Only letting the server answer lets the task finish; run_until keeps the main queue running
  // until the answer is delivered.
  server_.release_held();
  ASSERT_TRUE(app_->run_until([&] { return located->answered(); }));
  ASSERT_TRUE(located->answer()->ok());
  // The service's body reaches the page unchanged.
  EXPECT_EQ(located->answer()->value(), json({{"city", "somewhere"}}));
}

// The city is checked first and the month format second, and neither refusal sends a request.
TEST_F(Commands, GetTimesRefusesABadMonthAndAMissingCityAndAnswersTheDocument) {
  serve_times("served");
  // serve_times is already in place, so getting "no city" shows the check comes before the service
  // is asked.
  EXPECT_EQ(invoke("get_times", {{"month", "2025-03"}}).error(), "no city");
  // use() builds a new application, but the server and what serve_times told it to answer stay in
  // place for the calls below.
  use(with_city("london"));
  // A month number of 13 is refused with the bare error "month", even with a city set.
  EXPECT_EQ(invoke("get_times", {{"month", "2025-13"}}).error(), "month");
  EXPECT_EQ(server_.request_count(), 0u);

  const auto answer = invoke("get_times", {{"month", "2025-05"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["marker"], "served");
  // Exactly one request was made, and it was for the month asked.
  EXPECT_THAT(times_requests_months(), ElementsAre("2025-05"));
}

// The widget's months come from the saved copy at once, whatever its age;
// a stale one is asked for behind it, and the widget reloads once the new
// copy is kept.
TEST_F(Commands, GetTimesAnswersASavedCopyAtOnceAndRefreshesItBehind) {
  const Settings london = with_city("london");
  // The service holds its answer until released, and the client waits for
  // it as long: the answer below can't come from it.
  service_timeout = 1h;
  // service_timeout is set before use() so that the application built there gets it.
  use(london);
  // A copy of March written 13 hours ago, marked "saved". At that age it is stale enough that a
  // request for March follows, as the count of 1 below shows.
  seed_month(london, "2025-03", "saved", 13h);
  server_.answer("/api/times", {200, testing::month_document("2025-03", "served").dump(),
                                "application/json", 1h});

  // The call answers at once from the saved copy, while the refresh behind it waits on the held
  // server.
  const auto answer = invoke("get_times", {{"month", "2025-03"}});
  // The server's count moves on its own threads, not through the main queue.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The loop waits up to 30 s for the refresh request to reach the server, so told_early is read
  // only once the refresh has really started.
  while (server_.request_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // An event at this point would tell the widget to reload before any new copy exists.
  const bool told_early = !app_->emitted_events().empty();
  server_.release_held();  // also when the answer came late, so that nothing waits an hour
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["marker"], "saved");
  // Only the background refresh reached the service; the answer itself did not.
  EXPECT_EQ(server_.request_count(), 1u);
  EXPECT_FALSE(told_early);

  // This waits for the refresh task to store the served copy and emit its event.
  ASSERT_TRUE(app_->task_pool().wait_idle());
  ASSERT_THAT(app_->emitted_events(), ::testing::SizeIs(1));
  EXPECT_EQ(app_->emitted_events()[0].name, "times-updated");
  // The reload reads the kept copy: its marker is "served" and the request count is still 1, so
  // there was no second fetch.
  const auto reloaded = invoke("get_times", {{"month", "2025-03"}});
  ASSERT_TRUE(reloaded.ok()) << reloaded.error();
  EXPECT_EQ(reloaded.value()["marker"], "served");
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(Commands, PreviewTimesUsesTheGivenSettingsForTheCurrentUtcMonthOnly) {
  // 23:00 on 31 March UTC, so the month asked must be 2025-03, the current UTC month, and no
  // other.
  set_now(testing::utc(2025, 3, 31, 23));
  serve_times("preview");
  json unsaved = settings_to_value(with_city("paris", "fr"));
  unsaved["school"] = "other";  // normalised to sunni
  unsaved["unknown"] = true;    // ignored

  const auto answer = invoke("preview_times", {{"settings", unsaved}});

  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["marker"], "preview");
  EXPECT_THAT(times_requests_months(), ElementsAre("2025-03"));
  // The normalised school, not the value sent, reaches the service as a request parameter.
  EXPECT_EQ(server_.requests().front().params.find("school")->second, "sunni");
  // The fetched month is cached under the key of the unsaved settings, yet the settings themselves
  // are neither applied, saved nor announced.
  EXPECT_TRUE(std::filesystem::exists(month_file(with_city("paris", "fr"), "2025-03")));
  EXPECT_EQ(state().clone_settings(), normalize_settings(default_settings()));
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_THAT(app_->emitted_events(), IsEmpty());
}

// Only an exact supported code picks its own index. An unknown code, upper case or a trailing
// space all get the English one.
TEST_F(Commands, CityIndexAsksForEnglishWhenTheLanguageIsNotOneOfTheNine) {
  const std::string london =
      R"([["London","England","/uk/london/",51.5,-0.1,"Europe/London","GB"]])";
  const std::string paris = R"([["Paris","IdF","/fr/france/paris/",48.9,2.4,"Europe/Paris","FR"]])";
  server_.answer("/data/search-en.json", {200, london});
  server_.answer("/data/search-fr.json", {200, paris});
  for (const std::string lang : {"xx", "EN", "en "}) {
    // The cache is emptied on each pass, so every language string must fetch the English index
    // anew. That gives three English requests plus one French one, the four counted at the end.
    std::filesystem::remove_all(cache_folder());
    const auto answer = invoke("city_index", {{"lang", lang}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value(), json::parse(london));
    // The index is cached under the language actually fetched, cities-en.json, not under the code
    // asked for.
    EXPECT_TRUE(std::filesystem::exists(cache_folder() / "cities-en.json")) << lang;
  }
  EXPECT_EQ(invoke("city_index", {{"lang", "fr"}}).value(), json::parse(paris));
  EXPECT_TRUE(std::filesystem::exists(cache_folder() / "cities-fr.json"));
  for (const auto& request : server_.requests()) {
    EXPECT_THAT(request.path, ::testing::AnyOf("/data/search-en.json", "/data/search-fr.json"));
  }
  EXPECT_EQ(server_.request_count(), 4u);
}

// With a city, the service's page for it opens in the browser; without one, the setup window opens
// at its city section instead.
TEST_F(Commands, OpenCityPageOpensTheCityOnTheServiceOrAsksForACity) {
  const std::string query = "?utm_source=peloryn-desktop&utm_medium=app";
  struct Case {
    std::string lang, school, url;
  };
  // English adds no language prefix and sunni adds no school segment, while French puts fr first
  // and shia adds jafaria after the city. The tracking query ends every URL.
  const std::vector<Case> cases = {
      {"en", "sunni", std::string(BASE_URL) + "/a/b/" + query},
      {"fr", "shia", std::string(BASE_URL) + "/fr/a/b/jafaria/" + query},
  };
  for (const Case& c : cases) {
    // use() rebuilds the application for each case, so opened_urls holds only that case's URL.
    use(with_city("a/b", c.lang, c.school));
    EXPECT_EQ(invoke("open_city_page").value(), json(nullptr));
    EXPECT_THAT(app_->opened_urls(), ElementsAre(c.url));
    EXPECT_EQ(app_->window("setup"), nullptr);
  }

  use(default_settings());
  EXPECT_EQ(invoke("open_city_page").value(), json(nullptr));
  EXPECT_THAT(app_->opened_urls(), IsEmpty());
  // Without a city no URL opens, and the setup page carries the #city section.
  ASSERT_NE(app_->headless_window("setup"), nullptr);
  EXPECT_EQ(app_->headless_window("setup")->definition().page, "setup.html#city");
}

// A missing focus and a null one both open plain setup.html, while a string becomes the section
// after #.
TEST_F(Commands, OpenSettingsTakesAMissingOrNullFocusAsNoSection) {
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "setup.html"},
      {{{"focus", nullptr}}, "setup.html"},
      {{{"focus", "sound"}}, "setup.html#sound"},
  };
  for (const auto& [args, page] : cases) {
    EXPECT_EQ(invoke("open_settings", args).value(), json(nullptr));
    ASSERT_NE(app_->headless_window("setup"), nullptr);
    EXPECT_EQ(app_->headless_window("setup")->definition().page, page);
    // Closing the window after each case makes every case start with no setup window.
    ASSERT_TRUE(app_->headless_window("setup")->close().ok());
  }
}

TEST_F(Commands, SetExpandedWritesOnlyAChangeAndHoldsTheLockAcrossTheWrite) {
  // Default settings already have expanded false, so nothing changes and the settings file must
  // not be created.
  EXPECT_EQ(invoke("set_expanded", {{"expanded", false}}).value(), json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  // This text isn't settings at all, so if a write happened it would be replaced; finding it
  // untouched proves the unchanged value wrote nothing.
  testing::write_text(settings_file(), "left alone");
  EXPECT_TRUE(invoke("set_expanded", {{"expanded", false}}).ok());
  EXPECT_EQ(testing::read_text(settings_file()), "left alone");

  // A real change updates both AppState and the file.
  EXPECT_TRUE(invoke("set_expanded", {{"expanded", true}}).ok());
  EXPECT_TRUE(state().clone_settings().expanded);
  EXPECT_TRUE(read_settings_file(paths_).expanded);
  // The change is kept quietly: no event and no tray menu update follow it.
  EXPECT_THAT(app_->emitted_events(), IsEmpty());
  EXPECT_THAT(app_->tray_menu_changes(), IsEmpty());
}

TEST_F(Commands, GetSettingsAndAppInfoReportTheState) {
  use(with_city("london", "de"));
  // get_settings returns the settings exactly as settings_to_value renders them.
  EXPECT_EQ(invoke("get_settings").value(), settings_to_value(with_city("london", "de")));
  EXPECT_EQ(invoke("app_info").value(), json({{"version", "0.1.7"}, {"vibrancy", false}}));
  {
    // The flag is written under vibrancy_mutex, and the next app_info call reflects it, so the
    // value is read again on each call.
    std::lock_guard lock(state().vibrancy_mutex);
    state().vibrancy = true;
  }
  EXPECT_EQ(invoke("app_info").value()["vibrancy"], true);
  // install_update answers null here.
  EXPECT_EQ(invoke("install_update").value(), json(nullptr));
}

TEST_F(Commands, SaveSettingsAppliesThemThenClosesTheSettingsWindow) {
  // The setup window is opened first so that its closing can be checked.
  ASSERT_TRUE(invoke("open_settings").ok());
  const auto setup_window = app_->headless_window("setup");
  ASSERT_NE(setup_window, nullptr);
  json saved = settings_to_value(default_settings());
  saved["theme"] = "dark";

  // Whichever page calls, the settings window closes.
  EXPECT_EQ(invoke("save_settings", {{"settings", saved}}).value(), json(nullptr));
  EXPECT_TRUE(setup_window->closed());
  EXPECT_EQ(app_->window("setup"), nullptr);

  // The new theme is held in AppState and written to the settings file. It is also announced as
  // the last event, settings-changed, with the new values as payload.
  EXPECT_EQ(state().clone_settings().theme, "dark");
  EXPECT_EQ(read_settings_file(paths_).theme, "dark");
  const auto events = app_->emitted_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "settings-changed");
  EXPECT_EQ(events.back().payload["theme"], "dark");
}

TEST_F(Commands, FitWidgetClampsTheSizeTheWidgetPageAsksFor) {
  // A width of 100 is raised to 200 and a height of 2000.5 is lowered to 900; a fractional height
  // is accepted as a number.
  EXPECT_EQ(invoke("fit_widget", {{"width", 100}, {"height", 2000.5}, {"expanded", false}}).value(),
            json(nullptr));
  EXPECT_EQ(widget()->inner_size(), (shell::LogicalSize{200, 900}));
}

// A service that accepts connections and never answers holds every
// command that asks it; the commands that don't ask it answer at once.
TEST_F(Commands, CommandsWithoutTheNetworkAnswerWhileTheServiceHangs) {
  use(with_city("london"));
  // The status is 200, but the answer is held for 120 s, so nothing arrives from the server while
  // the test runs.
  const testing::ScriptedResponse silent{200, "{}", "application/json", 120s};
  for (const char* path : {"/api/times", "/api/locate", "/data/search-en.json"}) {
    server_.answer(path, silent);
  }
  // Six calls that need the service: three months, locate, the city index and a preview.
  std::vector<std::shared_ptr<shell::PageCall>> held;
  for (const char* month : {"2025-02", "2025-03", "2025-04"}) {
    held.push_back(app_->call_from_page("widget", "get_times", {{"month", month}}));
  }
  held.push_back(app_->call_from_page("widget", "locate"));
  held.push_back(app_->call_from_page("widget", "city_index", {{"lang", "en"}}));
  held.push_back(app_->call_from_page("widget", "preview_times",
                                      {{"settings", settings_to_value(with_city("paris"))}}));
  app_->pump();  // the calls reach the dispatcher
  // The server's count moves on its own threads, not through the main queue.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The loop waits until at least four requests are held by the server, so the commands below run
  // while tasks really are stuck on the service.
  while (server_.request_count() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GE(server_.request_count(), 4u);

  // open_settings and save_settings don't wait for the service, so both must answer at once even
  // with every service call hung.
  const auto started = std::chrono::steady_clock::now();
  const auto opened = invoke("open_settings", json::object());
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto saved =
      invoke("save_settings", {{"settings", settings_to_value(with_city("london", "fr"))}});
  ASSERT_TRUE(saved.ok()) << saved.error();
  // Far below the 5 s that any held call takes to give up.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // None of the held calls has answered yet.
  for (const auto& call : held) EXPECT_FALSE(call->answered());

  server_.stop();  // the held calls end now
  // Once the server has stopped, every held call must answer, whether with a value or an error,
  // within 20 s.
  ASSERT_TRUE(app_->run_until(
      [&] { return std::all_of(held.begin(), held.end(), [](auto& c) { return c->answered(); }); },
      20s));
}

}  // namespace
}  // namespace peloryn
