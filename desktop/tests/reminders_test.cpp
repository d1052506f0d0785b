// The reminder scheduler: prayer instants from month documents, the three
// checks of a pass with their windows and the handled set, and a pass over
// real cache files through the headless shell.

#include "reminders/reminders.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_state/app_state.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/headless.h"
#include "service_client/service_client.h"

namespace peloryn {

// gtest looks up PrintTo by argument-dependent lookup in the type's own namespace, so a failed
// comparison of actions shows the title and body instead of raw bytes.
void PrintTo(const ReminderNotification& notice, std::ostream* out) {
  *out << "notify{" << notice.title << " | " << notice.body << "}";
}
void PrintTo(const ReminderSound& sound, std::ostream* out) {
  *out << "sound{" << sound.name << "}";
}

namespace {

using nlohmann::json;
using Actions = std::vector<ReminderAction>;
using shell::UserNotificationState;

// Wraps a title and body as the notification alternative of ReminderAction, so expected action
// lists read as plain text pairs.
ReminderAction note(std::string title, std::string body) {
  return ReminderNotification{std::move(title), std::move(body)};
}
// Wraps a sound name as the sound alternative of ReminderAction, for the same expected lists.
ReminderAction sound(std::string name) { return ReminderSound{std::move(name)}; }

// Friday 2 January 2026, 12:00 UTC; its Thursday is the day before.
constexpr std::int64_t DHUHR = 1767355200;
// Dates are text that is_friday reads alone, so these labels, not the DHUHR instant, decide
// whether a Friday reminder is due.
constexpr const char* FRIDAY = "2026-01-02";
constexpr const char* THURSDAY = "2026-01-01";

// Normalized defaults with a London city and the sound off, so a test that sets no sound expects
// notifications only.
Settings london() {
  Settings settings = normalize_settings(default_settings());
  settings.city = City{"gb/london", "London", "England", "GB", "Europe/London"};
  settings.sound = "off";
  return settings;
}

// ---- gathering -----------------------------------------------------------

TEST(GatherInstants, TakesTheFivePrayersThatAreIntegersFittingSixtyFourBits) {
  // Days and times mixing accepted and rejected entries: floats, numeric strings, null, 2^63,
  // array times, a missing times object and a bare string must all be dropped.
  const json document = json::parse(R"({
    "v": 1,
    "days": [
      {"date": "2026-01-02", "times": {"fajr": 100, "sunrise": 150, "dhuhr": 200.0,
                                       "asr": "300", "maghrib": null, "isha": 500}},
      {"date": 20260103, "times": {"isha": -7, "fajr": 9223372036854775807,
                                   "dhuhr": 9223372036854775808, "asr": 1e3}},
      {"times": [1, 2, 3]},
      {"date": "2026-01-05"},
      "not a day",
      {"times": {"maghrib": 0}}
    ]
  })");
  std::vector<PrayerInstant> instants;
  // gather_instants appends to the vector it is given rather than returning a new one.
  gather_instants(document, instants);
  // Trace: day one keeps fajr 100 and isha 500, and drops sunrise (not a prayer), 200.0, "300" and
  // null. Day two's numeric date becomes "", and INT64_MAX is kept while 9223372036854775808 and
  // 1e3 are dropped. Within a day the order is fajr before isha, not document order.
  const std::vector<PrayerInstant> expected = {
      {"fajr", 100, "2026-01-02"},
      {"isha", 500, "2026-01-02"},
      {"fajr", std::numeric_limits<std::int64_t>::max(), ""},
      {"isha", -7, ""},
      {"maghrib", 0, ""},
  };
  EXPECT_EQ(instants, expected);
}

TEST(GatherInstants, DocumentsWithoutADaysListGiveNothing) {
  // Each text either lacks an object at the top level, has a days member that is not an array, or
  // has an empty list.
  for (const char* text : {R"({"days": {"0": {}}})", R"({"v": 1})", R"([{"days": []}])",
                           R"("days")", "null", R"({"days": []})"}) {
    std::vector<PrayerInstant> instants;
    gather_instants(json::parse(text), instants);
    EXPECT_TRUE(instants.empty()) << text;
  }
}

TEST(IsFriday, ReadsTheDateTextAlone) {
  const struct {
    const char* date;
    bool friday;
  } cases[] = {
      {"2026-01-02", true},        {"2026-01-01", false}, {"2026-1-2", true},
      {"1900-01-05", true},        {"2024-02-29", false}, {"2023-02-29", false},
      {"2026-13-02", false},       {"2026-01-32", false}, {"", false},
      {"2026-01-02T12:00", false}, {"02/01/2026", false}, {" 2026-01-02", false},
      {"2026-01-02 ", false},      {"2026-01", false},    {"-2026-01-02", false},
      {"0001-01-05", true},  // proleptic Gregorian
  };
  // Expected: unpadded month and day are accepted, impossible dates fail, and any extra character
  // before or after the date fails.
  for (const auto& c : cases) EXPECT_EQ(is_friday(c.date), c.friday) << '"' << c.date << '"';
}

TEST(QuietStates, AreBusyFullScreenPresentationAndQuietTime) {
  const struct {
    UserNotificationState state;
    bool quiet;
  } cases[] = {
      {UserNotificationState::not_present, false},
      {UserNotificationState::busy, true},
      {UserNotificationState::running_d3d_full_screen, true},
      {UserNotificationState::presentation_mode, true},
      {UserNotificationState::accepts_notifications, false},
      {UserNotificationState::quiet_time, true},
      {UserNotificationState::app, false},
  };
  for (const auto& c : cases) {
    // Busy, full-screen Direct3D, presentation mode and quiet time count as quiet; not present,
    // accepting and app do not.
    EXPECT_EQ(is_quiet_state(c.state), c.quiet) << static_cast<int>(c.state);
  }
}

// ---- one pass ------------------------------------------------------------

class ReminderPass : public ::testing::Test {
 protected:
  Actions pass(std::int64_t now, std::vector<PrayerInstant> instants, bool quiet = false) {
    // Every call shares the fixture's settings and notified set, so successive calls behave like
    // successive passes of one running program.
    return reminder_pass(settings, now, quiet, std::move(instants), notified);
  }
  // Runs a pass over the Thursday day below, so only reminders of the five ordinary prayers can
  // come.
  Actions pass_at(std::int64_t now, bool quiet = false) { return pass(now, day, quiet); }

  Settings settings = london();
  // Keys are prayer name, kind ("notify", "adhan" or "jumuah") and the prayer's instant; a key
  // present here stops that reminder from being given again.
  NotifiedSet notified;
  // A Thursday, so that no Friday reminder mixes in unless asked for.
  std::vector<PrayerInstant> day = {{"fajr", DHUHR - 21600, THURSDAY},
                                    {"dhuhr", DHUHR, THURSDAY},
                                    {"asr", DHUHR + 10800, THURSDAY},
                                    {"maghrib", DHUHR + 14400, THURSDAY},
                                    {"isha", DHUHR + 18000, THURSDAY}};
};

TEST_F(ReminderPass, IsDueFromItsMomentForNinetySecondsBothEndsIncluded) {
  settings.sound = "chime";
  const struct {
    std::int64_t d;
    bool due;
  } cases[] = {{-1, false}, {0, true},   {1, true},    {45, true},
               {90, true},  {91, false}, {3600, false}};
  for (const auto& c : cases) {
    // Cleared for each case so that an earlier case's handled key cannot hide a due one.
    notified.clear();
    // With the default notify choice the reminder falls at the instant itself, so d = 0 to 90 is
    // due and -1 or 91 is not.
    const Actions expected =
        c.due ? Actions{note("Dhuhr · London", "It is time for Dhuhr."), sound("chime")}
              : Actions{};
    EXPECT_EQ(pass_at(DHUHR + c.d), expected) << "d = " << c.d;
  }
}

TEST_F(ReminderPass, MinutesBeforeMoveTheWindowAndFillTheBody) {
  for (const std::uint32_t m : {5u, 10u, 15u}) {
    SCOPED_TRACE(m);
    settings.notify = m;
    notified.clear();
    // Example: m = 10 gives a moment of DHUHR - 600; one second earlier is too soon, and moment +
    // 90 is the window's last second.
    const std::int64_t moment = DHUHR - 60 * std::int64_t{m};
    EXPECT_EQ(pass_at(moment - 1), Actions{});
    EXPECT_EQ(
        pass_at(moment + 90),
        (Actions{note("Dhuhr · London", "Dhuhr begins in " + std::to_string(m) + " minutes.")}));
    EXPECT_TRUE(
        notified.count({"dhuhr", "notify", DHUHR}));  // the prayer's instant, not the reminder's
    // Sound is off and the notify key is already held, so the instant itself adds nothing.
    EXPECT_EQ(pass_at(DHUHR), Actions{});
  }
}

TEST_F(ReminderPass, EachReminderIsGivenOnceAndAMissedWindowNever) {
  EXPECT_EQ(pass_at(DHUHR).size(), 1u);
  // Both are inside the window but the key from the first pass suppresses them.
  EXPECT_EQ(pass_at(DHUHR + 15), Actions{});
  EXPECT_EQ(pass_at(DHUHR + 90), Actions{});

  // The machine slept through Asr's window.
  EXPECT_EQ(pass_at(DHUHR + 10800 + 91), Actions{});
  EXPECT_EQ(pass_at(DHUHR + 10800 + 200), Actions{});

  // A new program forgets what it gave: inside the window it comes again.
  notified.clear();
  // An empty set is what a restarted program has; DHUHR + 60 is still inside the window.
  EXPECT_EQ(pass_at(DHUHR + 60).size(), 1u);
}

TEST_F(ReminderPass, AtStartAnInstantUpToSeventyFiveSecondsPastIsStillReminded) {
  const std::int64_t start = DHUHR + 75;
  // start + 15 is DHUHR + 90, the last due second; one more second misses it.
  EXPECT_EQ(pass_at(start + 15).size(), 1u);  // the first pass, 15 s after start
  notified.clear();
  EXPECT_EQ(pass_at(start + 16), Actions{});
}

TEST_F(ReminderPass, WithoutANotifyChoiceOnlyTheFridayReminderComes) {
  settings.notify = std::nullopt;
  settings.sound = "adhan";
  // With no notify choice, even the adhan at the instant stays silent.
  EXPECT_EQ(pass_at(DHUHR), Actions{});
  for (auto& instant : day) instant.date = FRIDAY;
  // The Friday reminder plays the chime although the sound choice is adhan.
  EXPECT_EQ(pass_at(DHUHR - 1800),
            (Actions{note("Jumu'ah · London",
                          "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready."),
                     sound("chime")}));
  EXPECT_EQ(pass_at(DHUHR), Actions{});
}

TEST_F(ReminderPass, TheCallToPrayerFollowsTheSchoolAndThePrayer) {
  settings.sound = "adhan";
  const struct {
    const char* school;
    std::vector<const char*> sounds;  // fajr, dhuhr, asr, maghrib, isha
  } cases[] = {
      {"sunni", {"fajr", "sunni", "sunni", "sunni", "sunni"}},
      {"shia", {"shia", "shia", "shia", "shia", "shia"}},
  };
  for (const auto& c : cases) {
    settings.school = c.school;
    notified.clear();
    for (std::size_t i = 0; i < day.size(); ++i) {
      SCOPED_TRACE(std::string(c.school) + " " + day[i].name);
      // Thirty seconds past each prayer lies inside its window; notified is cleared per school so
      // both schools see every prayer.
      const Actions actions = pass_at(day[i].at + 30);
      ASSERT_EQ(actions.size(), 2u);  // at-time notification, then the call, no chime
      EXPECT_TRUE(std::holds_alternative<ReminderNotification>(actions[0]));
      // Sunni Fajr gets the "fajr" call and other Sunni prayers "sunni"; every Shia prayer gets
      // "shia".
      EXPECT_EQ(actions[1], sound(c.sounds[i]));
    }
  }
}

TEST_F(ReminderPass, TenMinutesBeforeWithTheAdhanGivesTheNoticeThenTheCallAtTheInstant) {
  settings.notify = 10;
  settings.sound = "adhan";
  // With minutes before set, the notice carries no sound; the call waits for the instant.
  EXPECT_EQ(pass_at(DHUHR - 600), Actions{note("Dhuhr · London", "Dhuhr begins in 10 minutes.")});
  EXPECT_EQ(pass_at(DHUHR), Actions{sound("sunni")});
}

TEST_F(ReminderPass, RemindsOnlyThePrayersChosen) {
  settings.prayers = {"asr"};
  settings.sound = "adhan";
  // Dhuhr is not chosen, so its instant gives nothing; Asr at DHUHR + 10800 gives the notice and
  // call.
  EXPECT_EQ(pass_at(DHUHR), Actions{});
  EXPECT_EQ(pass_at(DHUHR + 10800),
            (Actions{note("Asr · London", "It is time for Asr."), sound("sunni")}));
}

TEST_F(ReminderPass, TheFridayReminderComesHalfAnHourBeforeDhuhrOnAFridayDate) {
  const struct {
    const char* date;
    bool jumuah_on;
    const char* sound_choice;
    Actions expected;
  } cases[] = {
      {FRIDAY,
       true,
       "chime",
       {note("Jumu'ah · London", "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready."),
        sound("chime")}},
      {FRIDAY,
       true,
       "adhan",
       {note("Jumu'ah · London", "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready."),
        sound("chime")}},
      {FRIDAY,
       true,
       "off",
       {note("Jumu'ah · London", "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready.")}},
      {FRIDAY, false, "chime", {}},
      {THURSDAY, true, "chime", {}},
      {"", true, "chime", {}},
      {"Friday", true, "chime", {}},
  };
  // Dhuhr's own reminders are off, so the pass can only give Jumu'ah.
  settings.prayers = {"fajr"};  // Dhuhr's own reminders are off
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.sound_choice);
    settings.jumuah = c.jumuah_on;
    settings.sound = c.sound_choice;
    notified.clear();
    // DHUHR - 1800 + 90 is the Friday window's last second and + 91 the first one past it; chime
    // and adhan both give the chime, off gives none.
    EXPECT_EQ(pass(DHUHR - 1800 + 90, {{"dhuhr", DHUHR, c.date}}), c.expected);
    EXPECT_EQ(pass(DHUHR - 1800 + 91, {{"dhuhr", DHUHR, c.date}}), Actions{});
  }
  EXPECT_TRUE(notified.empty());  // the last case never matched
  settings.jumuah = true;
  // At the reminder's moment the key records the prayer's instant, not the moment 30 minutes
  // earlier.
  pass(DHUHR - 1800, {{"dhuhr", DHUHR, FRIDAY}});
  EXPECT_TRUE(notified.count({"dhuhr", "jumuah", DHUHR}));
}

TEST_F(ReminderPass, OnAFridayWithTheAdhanTheChimeComesFirstThenTheCall) {
  settings.sound = "adhan";
  settings.notify = 15;
  for (auto& instant : day) instant.date = FRIDAY;
  // Three separate moments: -1800 gives Jumu'ah with the chime, -900 the silent notice, and 0 the
  // call alone.
  EXPECT_EQ(pass_at(DHUHR - 1800),
            (Actions{note("Jumu'ah · London",
                          "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready."),
                     sound("chime")}));
  EXPECT_EQ(pass_at(DHUHR - 900), Actions{note("Dhuhr · London", "Dhuhr begins in 15 minutes.")});
  EXPECT_EQ(pass_at(DHUHR), Actions{sound("sunni")});
}

TEST_F(ReminderPass, OneInstantCanGiveAllThreeInOnePass) {
  settings.notify = 0;
  settings.sound = "adhan";
  // A Friday Dhuhr 30 minutes after another one of the same day.
  const Actions actions = pass(DHUHR, {{"dhuhr", DHUHR, FRIDAY}, {"dhuhr", DHUHR + 1800, FRIDAY}});
  const Actions expected = {
      note("Dhuhr · London", "It is time for Dhuhr."), sound("sunni"),
      note("Jumu'ah · London", "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready."),
      sound("chime")};
  EXPECT_EQ(actions, expected);
}

TEST_F(ReminderPass, QuietHoldsBackEverySoundForGoodButNoNotification) {
  settings.sound = "adhan";
  for (auto& instant : day) instant.date = FRIDAY;
  // Quiet keeps notifications but drops each sound, while still marking it handled.
  EXPECT_EQ(pass_at(DHUHR - 1800, true),
            Actions{note("Jumu'ah · London",
                         "Jumu'ah today: Dhuhr begins in 30 minutes. Time to get ready.")});
  EXPECT_EQ(pass_at(DHUHR, true), Actions{note("Dhuhr · London", "It is time for Dhuhr.")});
  // When the quiet state ends inside the window, the sounds stay handled.
  EXPECT_EQ(pass_at(DHUHR + 15, false), Actions{});
  // Trace: the jumuah, notify and adhan keys of the one Dhuhr instant.
  EXPECT_EQ(notified.size(), 3u);
}

TEST_F(ReminderPass, RecordsAreHandledInInstantOrderAndDuplicatesOnce) {
  const std::vector<PrayerInstant> instants = {{"isha", DHUHR + 60, ""},
                                               {"dhuhr", DHUHR, ""},
                                               {"dhuhr", DHUHR, "2026-01-03"},
                                               {"fajr", DHUHR + 30, ""}};
  // Sorted by instant: Dhuhr at 0, Fajr at +30, Isha at +60, all within 90 s of now. The second
  // Dhuhr has the same name and instant but another date, so it maps to the same key and gives
  // nothing more.
  EXPECT_EQ(pass(DHUHR + 60, instants), (Actions{note("Dhuhr · London", "It is time for Dhuhr."),
                                                 note("Fajr · London", "It is time for Fajr."),
                                                 note("Isha · London", "It is time for Isha.")}));
  EXPECT_EQ(notified.size(), 3u);
}

TEST_F(ReminderPass, SpeaksTheSettingsLanguage) {
  settings.lang = "tr";
  settings.notify = 5;
  // Turkish names the prayer and words the body in that language.
  EXPECT_EQ(pass(DHUHR - 300, {{"fajr", DHUHR, ""}}),
            Actions{note("Sabah · London", "Sabah vaktine 5 dakika kaldı.")});
  settings.lang = "xx";
  // An unknown language falls back to the English names and text.
  EXPECT_EQ(pass(DHUHR - 300, {{"asr", DHUHR, ""}}),
            Actions{note("Asr · London", "Asr begins in 5 minutes.")});
}

TEST_F(ReminderPass, ForgetsKeysFortyEightHoursAfterTheirInstant) {
  const std::int64_t now = DHUHR;
  // Trace against now: exactly 172800 s old is dropped, 172799 is kept, a future key is kept, and
  // INT64_MIN is dropped without overflowing the subtraction.
  notified = {{"fajr", "notify", now - 172800},
              {"asr", "adhan", now - 172799},
              {"dhuhr", "jumuah", now - 400000},
              {"isha", "notify", now + 600},
              {"isha", "notify", std::numeric_limits<std::int64_t>::min()}};
  // Pruning happens even when there are no instants.
  pass(now, {});
  EXPECT_EQ(notified, (NotifiedSet{{"asr", "adhan", now - 172799}, {"isha", "notify", now + 600}}));
}

TEST_F(ReminderPass, WithoutACityNothingHappensAndNothingIsPruned) {
  settings.city = std::nullopt;
  notified = {{"fajr", "notify", 0}};
  // With no city the pass stops before pruning, so even a key from instant 0 survives.
  EXPECT_EQ(pass_at(DHUHR), Actions{});
  EXPECT_EQ(notified.size(), 1u);
}

TEST_F(ReminderPass, InstantsAtTheEndsOfTheRangeDoNotOverflow) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  settings.notify = 15;
  settings.sound = "adhan";
  const std::vector<PrayerInstant> far = {
      {"dhuhr", lowest, FRIDAY}, {"dhuhr", lowest + 100, FRIDAY}, {"dhuhr", highest, FRIDAY}};
  EXPECT_EQ(pass(0, far), Actions{});
  EXPECT_EQ(pass(DHUHR, far), Actions{});
  // Only the call to prayer is due: the reminder and the Friday reminder
  // would lie before the lowest instant.
  EXPECT_EQ(pass(lowest + 30, {{"dhuhr", lowest, FRIDAY}}), Actions{sound("sunni")});
  // At highest the call's window still covers highest - 60, while the earlier notice and Friday
  // windows are long past.
  EXPECT_EQ(pass(highest, {{"dhuhr", highest - 60, FRIDAY}}), Actions{sound("sunni")});
}

// ---- a pass through the shell ------------------------------------------

class ReminderShellPass : public ::testing::Test {
 protected:
  // The shell pass takes its settings from this AppState: London with the chime.
  ReminderShellPass() {
    Settings settings = london();
    settings.sound = "chime";
    app_.manage(std::make_shared<AppState>(settings));
  }
  ~ReminderShellPass() override {
    std::error_code ignored;
    // An error_code overload, so a failed cleanup cannot throw from the destructor.
    std::filesystem::remove_all(dir_, ignored);
  }

  shell::HeadlessOptions options() const {
    shell::HeadlessOptions options;
    options.paths = shell::AppPaths{dir_ / "config", dir_ / "data", dir_ / "data" / "logs"};
    // An accepting state, so a case is quiet only when it sets another state.
    options.notification_state = UserNotificationState::accepts_notifications;
    return options;
  }
  static shell::Registrations registrations() {
    shell::Registrations registrations;
    // Only the notifications registration is made.
    registrations.order = {std::string(shell::registration::NOTIFICATIONS)};
    return registrations;
  }
  Settings settings() { return app_.state<AppState>()->clone_settings(); }
  // Takes a captureless function pointer and runs it on the shared settings while holding
  // settings_mutex.
  void change(void (*edit)(Settings&)) {
    const auto state = app_.state<AppState>();
    std::lock_guard lock(state->settings_mutex);
    edit(state->settings);
  }

  // One day in the month file: Dhuhr at `dhuhr`, Asr three hours later.
  void write_month(std::string_view month, std::int64_t dhuhr, const char* date = THURSDAY) {
    // Fajr is 6 h before dhuhr, sunrise 5 h before, and Asr, Maghrib and Isha 3, 4 and 5 h after.
    const json document = {{"v", 1},
                           {"month", month},
                           {"days", json::array({{{"date", date},
                                                  {"times",
                                                   {{"fajr", dhuhr - 21600},
                                                    {"sunrise", dhuhr - 18000},
                                                    {"dhuhr", dhuhr},
                                                    {"asr", dhuhr + 10800},
                                                    {"maghrib", dhuhr + 14400},
                                                    {"isha", dhuhr + 18000}}}}})}};
    // The path depends on the settings, including the city, and the month; ASSERT_TRUE here
    // returns only from this helper.
    const auto path = times_cache_path(service_env(app_), settings(), month);
    ASSERT_TRUE(path);
    write_cache_file(*path, document);
    // An old file is read all the same.
    std::filesystem::last_write_time(
        *path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  }

  void run_pass(std::int64_t now) {
    // Seconds since the epoch become a system_clock time point, as the real timer would pass.
    run_reminder_pass(app_, notified_,
                      std::chrono::system_clock::time_point(std::chrono::seconds(now)));
  }

  std::vector<std::string> sounds() const {
    std::vector<std::string> names;
    for (const auto& event : app_.emitted_events()) {
      // Every emitted event must be a play-sound to the widget; the payload is read as a plain
      // string.
      EXPECT_EQ(event.target, "widget");
      EXPECT_EQ(event.name, "play-sound");
      names.push_back(event.payload.get<std::string>());
    }
    return names;
  }
  std::vector<std::string> bodies() const {
    std::vector<std::string> texts;
    for (const auto& posted : app_.notifications_posted()) texts.push_back(posted.body);
    return texts;
  }

  // Declared before app_, so it is already built when app_'s initializer calls options(). The seed
  // and test name keep each test's folder apart.
  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("peloryn-reminders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  shell::HeadlessApp app_{registrations(), shell::AppContext{}, options()};
  // Kept across run_pass calls, as the running program's handled set.
  NotifiedSet notified_;
};

// 1 March 2026 00:00:30 UTC, just after midnight on the first of a month.
constexpr std::int64_t MARCH_FIRST = 1772323230;

TEST_F(ReminderShellPass, ReadsThePreviousCurrentAndNextMonthOfTheUtcCalendar) {
  // Dhuhr instants of MARCH_FIRST + {0, -30, -60, -90, -20} all fall inside a 90 s window, so
  // exactly three reminders show that only February, March and April were read.
  write_month("2026-01", MARCH_FIRST);  // two months back: never read
  write_month("2026-02", MARCH_FIRST - 30);
  write_month("2026-03", MARCH_FIRST - 60);
  write_month("2026-04", MARCH_FIRST - 90);
  write_month("2026-05", MARCH_FIRST - 20);  // two months ahead: never read
  run_pass(MARCH_FIRST);
  EXPECT_EQ(bodies(), (std::vector<std::string>(3, "It is time for Dhuhr.")));
  EXPECT_EQ(sounds(), (std::vector<std::string>(3, "chime")));
  const auto posted = app_.notifications_posted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted[0].title, "Dhuhr · London");
  EXPECT_EQ(notified_.size(), 3u);
}

TEST_F(ReminderShellPass, QuietModeAsksTheSystemOnlyWhenChosen) {
  const struct {
    const char* what;
    bool quiet_choice;
    UserNotificationState state;
    bool state_fails;
    bool sounds;
    bool asked;
  } cases[] = {
      {"presentation", true, UserNotificationState::presentation_mode, false, false, true},
      {"quiet time", true, UserNotificationState::quiet_time, false, false, true},
      {"accepts", true, UserNotificationState::accepts_notifications, false, true, true},
      {"query fails", true, UserNotificationState::busy, true, true, true},
      {"quiet off", false, UserNotificationState::busy, false, true, false},
  };
  write_month("2026-03", MARCH_FIRST);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Notices, events and journal from the previous case are dropped, along with its handled keys.
    app_.clear_records();
    notified_.clear();
    app_.set_notification_state(c.state);
    app_.set_failure(shell::HeadlessFacility::system_state, c.state_fails);
    const auto state = app_.state<AppState>();
    {
      std::lock_guard lock(state->settings_mutex);
      state->settings.quiet = c.quiet_choice;
    }
    run_pass(MARCH_FIRST);
    EXPECT_EQ(bodies(), std::vector<std::string>{"It is time for Dhuhr."});
    EXPECT_EQ(sounds(), c.sounds ? std::vector<std::string>{"chime"} : std::vector<std::string>{});
    const auto journal = app_.journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "user_notification_state"),
              c.asked ? 1 : 0);
  }
}

TEST_F(ReminderShellPass, AFailedNotificationStillLetsTheSoundPlayAndIsNotRetried) {
  write_month("2026-03", MARCH_FIRST);
  app_.set_failure(shell::HeadlessFacility::notifications);
  // The notification facility fails, yet the chime is still emitted.
  run_pass(MARCH_FIRST);
  EXPECT_TRUE(app_.notifications_posted().empty());
  EXPECT_EQ(sounds(), std::vector<std::string>{"chime"});
  app_.set_failure(shell::HeadlessFacility::notifications, false);
  // Still inside the window and the facility works again, but the failed notice is already
  // handled.
  run_pass(MARCH_FIRST + 15);
  EXPECT_TRUE(app_.notifications_posted().empty());
}

TEST_F(ReminderShellPass, WithoutACityOrWithoutFilesNothingIsAskedOrGiven) {
  // The cache has no month files, so no notice or sound can come.
  run_pass(MARCH_FIRST);  // a city, but an empty cache
  EXPECT_TRUE(app_.notifications_posted().empty());
  EXPECT_TRUE(app_.emitted_events().empty());

  write_month("2026-03", MARCH_FIRST);
  change([](Settings& s) { s.city = std::nullopt; });
  app_.clear_records();
  run_pass(MARCH_FIRST);
  // Without a city nothing is asked at all, not even the notification state.
  EXPECT_TRUE(app_.journal().empty());
}

TEST_F(ReminderShellPass, AFileThatIsNotJsonContributesNothing) {
  write_month("2026-02", MARCH_FIRST);
  const auto path = times_cache_path(service_env(app_), settings(), "2026-03");
  ASSERT_TRUE(path);
  // A cut-off document that is not valid JSON; February's Dhuhr at MARCH_FIRST is still due.
  std::ofstream(*path) << R"({"v": 1, "days": [{"date": "2026-03-01", "times": {"dhuhr": )";
  run_pass(MARCH_FIRST);
  EXPECT_EQ(bodies(), std::vector<std::string>{"It is time for Dhuhr."});
}

TEST(PlaySound, SendsTheNameToTheWidgetPage) {
  shell::HeadlessApp app{shell::Registrations{}, shell::AppContext{}};
  // The name travels as a JSON string payload of a play-sound event to the widget.
  EXPECT_TRUE(play_sound(app, "fajr").ok());
  const auto events = app.emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "widget");
  EXPECT_EQ(events[0].name, "play-sound");
  EXPECT_EQ(events[0].payload, json("fajr"));
  app.set_failure(shell::HeadlessFacility::emit);
  // When emitting fails, play_sound reports a failed status.
  EXPECT_FALSE(play_sound(app, "chime").ok());
}

}  // namespace
}  // namespace peloryn
