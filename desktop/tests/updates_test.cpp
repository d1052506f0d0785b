// The update check: version parsing and comparison, the check against a real
// manifest server on 127.0.0.1, and the six-hourly loop on a manual clock.

#include "updates/updates.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_state/app_state.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/headless.h"
#include "service_client/service_client.h"
#include "test_http_server.h"

namespace peloryn {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Parts = std::vector<std::uint64_t>;

// The cases show how parse_version reads text. Blanks around it and leading lower-case v's are
// dropped. Both '.' and '-' split pieces, a build suffix such as "+build1" after a number is not
// read, and at most three pieces are kept. A piece that is empty or not a plain number reads as 0:
// a blank inside, letters, a doubled '+', a non-ASCII digit, or a value beyond
// 18446744073709551615. So the result is never empty, and "" gives {0}.
TEST(ParseVersion, TakesUpToThreeNumericPieces) {
  const struct {
    const char* text;
    Parts parts;
  } cases[] = {
      {"0.1.7", {0, 1, 7}},
      {"v0.1.7", {0, 1, 7}},
      {"vvv1.2", {1, 2}},
      {"V1.2.3", {0, 2, 3}},  // only a lower-case v is dropped
      {"0.1.7-rc", {0, 1, 7}},
      {"0.1.7.9", {0, 1, 7}},
      {"0.1.8-beta", {0, 1, 8}},
      {"1-2-3-4", {1, 2, 3}},
      {"1.x.0", {1, 0, 0}},
      {"x.y.z", {0, 0, 0}},
      {"0.2", {0, 2}},
      {"7", {7}},
      {"", {0}},
      {"v", {0}},
      {"1.", {1, 0}},  // a trailing empty piece counts
      {"1..2", {1, 0, 2}},
      {".-.", {0, 0, 0}},
      {"+4.007.+0", {4, 7, 0}},
      {"++4.+.4 ", {0, 0, 4}},  // the blank after the last piece is not read
      {"0.1.8\n", {0, 1, 8}},
      {" \t0.2\r\n", {0, 2}},
      {"0.1.8+build1", {0, 1, 8}},
      {"v1.2.3+4.5", {1, 2, 3}},
      {"1.2+", {1, 2}},
      {"0.1 .7", {0, 0, 7}},  // a blank inside a piece still spoils it
      {" ", {0}},
      {"-1.2", {0, 1, 2}},
      {"18446744073709551615.1", {18446744073709551615ull, 1}},
      {"18446744073709551616.1", {0, 1}},  // beyond 64 bits
      {"1.٣", {1, 0}},                     // digits other than ASCII
  };
  // The text is printed in quotes so a failing case shows its blanks and line ends.
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.parts) << '"' << c.text << '"';
}

// Each call hands out one piece and advances rest. The empty piece after the final '.' still
// yields 0, and only after it does rest become nullopt, which is how the end is told apart from an
// empty last piece.
TEST(NextVersionPart, YieldsEachPieceThenNothing) {
  std::optional<std::string_view> rest = std::string_view("1.2.");
  EXPECT_EQ(next_version_part(rest), 1u);
  EXPECT_EQ(next_version_part(rest), 2u);
  EXPECT_EQ(next_version_part(rest), 0u);
  EXPECT_EQ(rest, std::nullopt);
  // Once rest is nullopt, further calls keep yielding nullopt rather than 0.
  EXPECT_EQ(next_version_part(rest), std::nullopt);
}

TEST(IsNewer, AgainstTheRunningVersion) {
  const struct {
    const char* latest;
    bool newer;
  } cases[] = {
      {"0.2.0", true},
      {"v0.2.0", true},
      {"0.2", true},
      {"v0.2", true},
      {"0.1.8-beta", true},
      {"1.x.0", true},
      {"0.1.10", true},
      {"0.1.7.1", false},
      {"0.1.7", false},
      {"v0.1.7", false},
      {"0.1.7-rc", false},
      {"0.1.7.9", false},
      {"0.1", false},
      {"x.y.z", false},
      {"", false},
      {"0.1.6", false},
      {"0.0.99", false},
      {"V9.9.9", true},  // V counts 0, but 9 > 1 decides
      {"0.1.8\n", true},
      {" v0.2 ", true},
      {"0.1.8+build1", true},
      {"0.1.7+build9", false},
      {"0.1.7\n", false},
      {" \n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer(c.latest, "0.1.7"), c.newer) << c.latest;
  // {0,1,7} against {0,1}: the first two pieces match and the extra piece decides. Equal lists, as
  // in the next line, are not newer.
  EXPECT_TRUE(is_newer("0.1.7.1", "0.1"));  // a longer list beginning the shorter is newer
  EXPECT_FALSE(is_newer("0.1", "0.1"));
}

// manifest_version returns the "version" member only when the manifest is a JSON object and that
// member is a string, trimmed of blanks but keeping any build suffix. Any other shape, a failed
// fetch or a blank-only string gives "".
TEST(ManifestVersion, ReadsOnlyATextVersion) {
  const struct {
    Result<json> manifest;
    const char* version;
  } cases[] = {
      {json{{"version", "v0.2.0"}, {"notes", "x"}}, "v0.2.0"},
      {json{{"version", ""}}, ""},
      {json{{"version", " 0.1.8+build1\n"}}, "0.1.8+build1"},
      {json{{"version", " \t\n"}}, ""},
      {json{{"version", 2}}, ""},
      {json{{"version", nullptr}}, ""},
      {json{{"latest", "0.2.0"}}, ""},
      {json::array({"version", "0.2.0"}), ""},
      {json("0.2.0"), ""},
      {Error{"HTTP 500 Internal Server Error"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(manifest_version(c.manifest), c.version);
}

// Each test gets a local manifest server, a ServiceEnv aimed at it, and a headless app that
// reports version 0.1.7 and registers notifications and the opener, so a check runs end to end on
// this machine.
class UpdateCheck : public ::testing::Test {
 protected:
  // AppState must be managed before any check: the failure text follows the settings language, and
  // the loop follows autoUpdate.
  UpdateCheck() {
    env_.base_url = server_.base_url();
    env_.timeout = 30s;
    app_.manage(std::make_shared<AppState>(default_settings()));
  }
  // The error_code overload keeps cleanup from throwing out of the destructor when the folder is
  // missing or cannot be removed.
  ~UpdateCheck() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static shell::AppContext context() {
    shell::AppContext context;
    context.product_name = "Peloryn";
    context.version = "0.1.7";
    return context;
  }
  shell::HeadlessOptions options() const {
    shell::HeadlessOptions options;
    // All three app folders sit under this test's own dir_, so tests never share settings or logs.
    options.paths = shell::AppPaths{dir_ / "config", dir_ / "data", dir_ / "data" / "logs"};
    return options;
  }
  static shell::Registrations registrations() {
    shell::Registrations registrations;
    registrations.order = {std::string(shell::registration::NOTIFICATIONS),
                           std::string(shell::registration::OPENER)};
    return registrations;
  }

  // Cases call this again before each check and rely on the newer answer for the manifest path
  // replacing the older one.
  void serve(int status, std::string body) {
    server_.answer(std::string(UPDATE_MANIFEST_PATH), {status, std::move(body)});
  }
  // Changes are made under settings_mutex, the lock that guards AppState::settings. A captureless
  // lambda converts to this function pointer.
  void set_settings(void (*change)(Settings&)) {
    const auto state = app_.state<AppState>();
    std::lock_guard lock(state->settings_mutex);
    change(state->settings);
  }
  // Only events named update-available are kept; other emitted events are skipped.
  std::vector<shell::EmittedEvent> update_events() const {
    std::vector<shell::EmittedEvent> found;
    for (auto& event : app_.emitted_events()) {
      if (event.name == "update-available") found.push_back(event);
    }
    return found;
  }

  // Declared before app_, so it is already built when app_'s initializer calls options(). The
  // random seed and the test name keep runs and tests from sharing a folder.
  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("peloryn-updates-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  testing::TestHttpServer server_;
  ServiceEnv env_;
  // Members are built in declaration order, so server_ exists before the constructor body reads
  // its base URL.
  shell::HeadlessApp app_{registrations(), context(), options()};
};

// The download page comes from BASE_URL with fixed tracking parameters. The manifest's own url
// member plays no part, as the "ignored" value below shows.
const std::string UPDATE_PAGE =
    std::string(BASE_URL) +
    "/desktop/?utm_source=peloryn-desktop&utm_medium=app&utm_campaign=update";

TEST_F(UpdateCheck, ANewerVersionIsSignalledAndAManualCheckOpensTheDownloadPage) {
  // clear_records resets the app's records between the two modes, but the server keeps every
  // request, which is why two are seen at the end.
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "automatic");
    app_.clear_records();
    serve(200, R"({"version": "v0.2.0", "url": "ignored"})");
    check_for_updates(app_, manual, env_);
    const auto events = update_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "widget");
    EXPECT_EQ(events[0].payload, json("v0.2.0"));  // unchanged, its v included
    // Only a manual check opens the page; an automatic one signals through the event alone.
    EXPECT_EQ(app_.opened_urls(), manual ? std::vector{UPDATE_PAGE} : std::vector<std::string>{});
    EXPECT_TRUE(app_.notifications_posted().empty());
  }
  const auto requests = server_.requests();
  // One request per check, to the fixed manifest path with no query string.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/desktop/update/latest.json");
  EXPECT_EQ(requests[0].raw_query, "");
}

// A manual check tells "up to date" only when it read a published version
// that is not newer, and that it could not check when it read none.
TEST_F(UpdateCheck, NothingNewerIsToldOnlyToAManualCheck) {
  const char* const UP_TO_DATE = "Peloryn is up to date.";
  const char* const CHECK_FAILED = "Could not check for updates.";
  const struct {
    const char* what;
    int status;
    const char* body;
    const char* told;
  } cases[] = {
      {"same version", 200, R"({"version": "0.1.7"})", UP_TO_DATE},
      {"same version with a line end", 200, R"({"version": "0.1.7\n"})", UP_TO_DATE},
      {"same version with a build suffix", 200, R"({"version": "0.1.7+build3"})", UP_TO_DATE},
      {"older version", 200, R"({"version": "v0.1.6"})", UP_TO_DATE},
      {"shorter list", 200, R"({"version": "0.1"})", UP_TO_DATE},
      {"no numbers", 200, R"({"version": "x.y.z"})", UP_TO_DATE},
      {"empty version", 200, R"({"version": ""})", CHECK_FAILED},
      {"blank version", 200, R"({"version": " \n"})", CHECK_FAILED},
      {"number", 200, R"({"version": 2})", CHECK_FAILED},
      {"no member", 200, R"({"name": "0.2.0"})", CHECK_FAILED},
      {"not an object", 200, R"(["0.2.0"])", CHECK_FAILED},
      {"not JSON", 200, "<html>0.2.0</html>", CHECK_FAILED},
      {"HTTP error", 503, R"({"version": "0.2.0"})", CHECK_FAILED},
      {"not found", 404, R"({"version": "0.2.0"})", CHECK_FAILED},
  };
  // Each case first runs an automatic check, which must record nothing at all. A manual one
  // follows, which must post exactly one notification and neither emit nor open anything.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve(c.status, c.body);
    app_.clear_records();
    check_for_updates(app_, false, env_);
    EXPECT_TRUE(app_.journal().empty());  // an automatic check does nothing at all

    check_for_updates(app_, true, env_);
    EXPECT_TRUE(update_events().empty());
    EXPECT_TRUE(app_.opened_urls().empty());
    const auto posted = app_.notifications_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].title, "Peloryn");
    EXPECT_EQ(posted[0].body, c.told);
  }
}

// Blanks around the published text and a build suffix do not hide a newer
// version; the event carries the text without the blanks.
TEST_F(UpdateCheck, ANewerVersionIsReadThroughBlanksAndABuildSuffix) {
  // The signalled text is trimmed but keeps a leading v and the build suffix, and each manual
  // check also opens the page.
  const struct {
    const char* body;
    const char* signalled;
  } cases[] = {
      {R"({"version": "0.1.8\n"})", "0.1.8"},
      {R"({"version": " v0.1.8+build1 "})", "v0.1.8+build1"},
      {R"({"version": "0.1.8+build1"})", "0.1.8+build1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    serve(200, c.body);
    app_.clear_records();
    check_for_updates(app_, true, env_);
    const auto events = update_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, json(c.signalled));
    EXPECT_EQ(app_.opened_urls(), std::vector{UPDATE_PAGE});
    EXPECT_TRUE(app_.notifications_posted().empty());
  }
}

// With the server stopped the request gets no HTTP answer at all. With lang set to "tr", the
// manual check's notification comes in Turkish, while the automatic check still records nothing.
TEST_F(UpdateCheck, AnUnreachableServiceIsToldAsAFailedCheckInTheSettingsLanguage) {
  set_settings([](Settings& s) { s.lang = "tr"; });
  server_.stop();
  check_for_updates(app_, false, env_);
  EXPECT_TRUE(app_.journal().empty());
  check_for_updates(app_, true, env_);
  const auto posted = app_.notifications_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, "Güncellemeler denetlenemedi.");
}

// A failed emit still lets the page open, a failed open still lets the check return, and a failed
// notification leaves nothing posted.
TEST_F(UpdateCheck, FailingFacilitiesAreDroppedAndTheNextStepStillRuns) {
  serve(200, R"({"version": "0.2.0"})");
  app_.set_failure(shell::HeadlessFacility::emit);
  check_for_updates(app_, true, env_);
  EXPECT_EQ(app_.opened_urls(), std::vector{UPDATE_PAGE});

  app_.set_failure(shell::HeadlessFacility::opener);
  check_for_updates(app_, true, env_);  // returns although nothing could be done

  serve(200, R"({"version": "0.1.7"})");
  app_.set_failure(shell::HeadlessFacility::notifications);
  check_for_updates(app_, true, env_);
  EXPECT_TRUE(app_.notifications_posted().empty());
}

TEST_F(UpdateCheck, OpenUpdatePageOpensTheDownloadPageOfTheService) {
  open_update_page(app_);
  EXPECT_EQ(app_.opened_urls(), std::vector{UPDATE_PAGE});
}

// advance moves the app's manual clock and then waits for the task pool to go idle, so a timer
// that came due has finished its check before the next expectation.
TEST_F(UpdateCheck, TheLoopChecksAfterAMinuteThenEverySixHoursWhileAutoUpdateIsOn) {
  serve(200, R"({"version": "0.2.0"})");
  auto& clock = app_.clock();
  auto& pool = app_.task_pool();
  const auto advance = [&](std::chrono::milliseconds step) {
    clock.advance(step);
    ASSERT_TRUE(pool.wait_idle());
  };
  auto_update_loop(app_, env_);
  // 59 s is one second short of the first check, which comes at 60 s.
  advance(59s);
  EXPECT_EQ(server_.request_count(), 0u);
  advance(1s);
  EXPECT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(update_events().size(), 1u);
  EXPECT_TRUE(app_.opened_urls().empty());  // automatic: the event only

  // While it waits the loop is a timer, not a busy worker.
  EXPECT_EQ(pool.pending_timers(), 1u);
  EXPECT_EQ(pool.busy_workers(), 0u);

  // 21599 s plus the next 1 s make the six hours (21600 s) after the first check.
  advance(21599s);
  EXPECT_EQ(server_.request_count(), 1u);
  advance(1s);
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(update_events().size(), 2u);  // signalled again on every cycle

  // With autoUpdate off, two full cycles pass without a request yet a timer stays pending. Turning
  // it back on takes effect at the next six-hour tick with no new call to auto_update_loop.
  set_settings([](Settings& s) { s.autoUpdate = false; });
  advance(21600s);
  advance(21600s);
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(pool.pending_timers(), 1u);  // the loop keeps running

  set_settings([](Settings& s) { s.autoUpdate = true; });
  advance(21600s);
  EXPECT_EQ(server_.request_count(), 3u);
  // No cycle posted a notification, since an automatic check tells nothing.
  EXPECT_TRUE(app_.notifications_posted().empty());
}

}  // namespace
}  // namespace peloryn
