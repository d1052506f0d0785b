// The cache refresh on the headless backend with the real service client
// against a local server, the cache in a temporary folder and "now" pinned.

#include "service_client/refresh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "app_fixture.h"
#include "process_env.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::utc;
using testing::with_city;

// There are no monitors, since refresh needs none.
class Refresh : public ::testing::Test, protected testing::AppFixture {
 protected:
  void SetUp() override { make_app({}, /*run_setup=*/false); }

  std::set<std::string> cache_names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(cache_folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Counts times-updated events, checking that each one goes only to the widget and carries no
  // payload.
  std::size_t times_updated_count() const {
    std::size_t count = 0;
    for (const auto& event : app_->emitted_events()) {
      if (event.name == "times-updated") {
        EXPECT_EQ(event.target, std::optional<std::string>("widget"));
        EXPECT_TRUE(event.payload.is_null());
        ++count;
      }
    }
    return count;
  }

  void wait_for_tasks() { ASSERT_TRUE(app_->task_pool().wait_idle()); }

  // london's cache key is london_sunni_default_default_en, as the second test asserts, and the
  // file names below are built on it.
  const Settings london = with_city("london");
};

// A cache write goes through a temporary file beside its file; one whose
// writer never finished (the program ended in between) is removed.
TEST_F(Refresh, PruningRemovesTheTemporaryFilesOfInterruptedWrites) {
  // On 10 March the refresh fetches March and April, which is why those two month files appear in
  // each expected set below.
  set_now(utc(2025, 3, 10));
  struct File {
    std::string name;
    std::chrono::seconds age;
    bool kept;
  };
  // Only names shaped as a dot, a cache file name, a suffix and .tmp are candidates. Of those, the
  // hour-old and eleven-minute-old files are removed, while the one-minute-old file is taken to be
  // still in writing. ".hidden" and "notes.tmp" don't match and stay.
  const std::vector<File> files = {
      {".times_london_sunni_default_default_en_2025-03.json.7f3a9c-2481.tmp", 1h, false},
      {".cities-en.json.51be02-77.tmp", 11min, false},
      {".times_london_sunni_default_default_en_2025-04.json.9d0e-12.tmp", 1min, true},  // writing
      {".hidden", 1h, true},
      {"notes.tmp", 1h, true},
  };
  for (const auto& file : files) seed_file(cache_folder() / file.name, R"({"v":)", file.age);
  serve_times("served");

  EXPECT_TRUE(refresh_times(*app_, london));

  std::set<std::string> expected = {"times_london_sunni_default_default_en_2025-03.json",
                                    "times_london_sunni_default_default_en_2025-04.json"};
  for (const auto& file : files) {
    if (file.kept) expected.insert(file.name);
  }
  EXPECT_EQ(cache_names(), expected);
}

TEST_F(Refresh, PruningKeepsOnlyTheCurrentKeyFromTheCutoffMonthOn) {
  // With now in March, the cutoff month is January, two months back.
  set_now(utc(2025, 3, 10));
  ASSERT_EQ(*cache_key(london), "london_sunni_default_default_en");
  // The expectations fit a text comparison of what follows the key against the cutoff: "2025" and
  // "2024-12-extra" sort before "2025-01" and go, while "2025-02.json" sorts after it and stays.
  // Files for another key go whatever their month, and a name that merely contains the key, such
  // as xlondon, is left alone.
  const std::vector<std::pair<std::string, bool>> files = {
      {"times_london_sunni_default_default_en_2025-01.json", true},   // the cutoff itself
      {"times_london_sunni_default_default_en_2024-12.json", false},  // older than the cutoff
      {"times_paris_sunni_default_default_fr_2025-03.json", false},   // another key
      {"cities-en.json", true},                                       // not a month file
      {"notes.txt", true},
      {"times_xlondon_sunni_default_default_en_2025-03.json", true},  // the key inside a slug
      {"times_london_sunni_default_default_en_2025-02.json.json", true},
      {"times_london_sunni_default_default_en_2025.json", false},  // a prefix sorts first
      {"times_london_sunni_default_default_en_2024-12-extra.json", false},
  };
  for (const auto& [name, kept] : files) seed_file(cache_folder() / name, "{}");
  serve_times("served");

  EXPECT_TRUE(refresh_times(*app_, london));

  std::set<std::string> expected = {"times_london_sunni_default_default_en_2025-03.json",
                                    "times_london_sunni_default_default_en_2025-04.json"};
  for (const auto& [name, kept] : files) {
    if (kept) expected.insert(name);
  }
  EXPECT_EQ(cache_names(), expected);
  EXPECT_THAT(times_requests_months(), ElementsAre("2025-03", "2025-04"));
}

TEST_F(Refresh, WithoutACityNothingIsLoadedOrPruned) {
  seed_file(cache_folder() / "times_paris_sunni_default_default_fr_2020-01.json", "{}");
  serve_times("served");

  // Default settings have no city, so refresh_times returns false before touching the cache or the
  // server.
  EXPECT_FALSE(refresh_times(*app_, default_settings()));

  EXPECT_EQ(cache_names(),
            std::set<std::string>{"times_paris_sunni_default_default_fr_2020-01.json"});
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(Refresh, TheFirstOfTheMonthAlsoLoadsThePreviousMonthWithoutCountingIt) {
  struct Case {
    std::chrono::system_clock::time_point now;
    std::vector<std::string> requested;
    std::string kept_at_cutoff, deleted_before_cutoff;
  };
  // On the first of a UTC month the previous month is fetched last. The cutoff stays two months
  // before the current month, so on 1 March 2025-01 survives and 2024-12 goes.
  const std::vector<Case> cases = {
      {utc(2025, 3, 1, 0), {"2025-03", "2025-04", "2025-02"}, "2025-01", "2024-12"},
      // 01:00 on 1 March three hours ahead of UTC is still February in UTC.
      {utc(2025, 2, 28, 22), {"2025-02", "2025-03"}, "2024-12", "2024-11"},
      {utc(2025, 1, 1, 23), {"2025-01", "2025-02", "2024-12"}, "2024-11", "2024-10"},
  };
  // The machine's own zone must not matter.
  testing::set_env("TZ", "Etc/GMT-3");
  ::tzset();
  for (const Case& c : cases) {
    // Each case gets a fresh application, but the server and its request log persist, so the
    // months logged before this case are cut off below.
    make_app({}, false);
    set_now(c.now);
    std::filesystem::remove_all(cache_folder());
    seed_month(london, c.kept_at_cutoff, "old");
    seed_month(london, c.deleted_before_cutoff, "older");
    const auto before = server_.request_count();
    serve_times("served");

    EXPECT_TRUE(refresh_times(*app_, london));

    auto months = times_requests_months();
    months.erase(months.begin(), months.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(months, c.requested);
    EXPECT_TRUE(std::filesystem::exists(month_file(london, c.kept_at_cutoff)));
    EXPECT_FALSE(std::filesystem::exists(month_file(london, c.deleted_before_cutoff)));
  }
  testing::unset_env("TZ");
  ::tzset();

  // The previous month failing leaves the answer true: March and April are fresh.
  make_app({}, false);
  // At 06:00 on 1 March, March and April were seeded an hour ago and count as fresh. February is
  // still asked, last, and its 500 does not make the result false.
  set_now(utc(2025, 3, 1, 6));
  std::filesystem::remove_all(cache_folder());
  seed_month(london, "2025-03", "fresh", 1h);
  seed_month(london, "2025-04", "fresh", 1h);
  server_.answer("/api/times", {500, "broken"});
  EXPECT_TRUE(refresh_times(*app_, london));
  EXPECT_EQ(times_requests_months().back(), "2025-02");
}

TEST_F(Refresh, OfflineTheWidgetHearsOfItOnlyWhenBothMonthsWereCached) {
  // With the server stopped, only cached months can be had.
  server_.stop();
  set_now(utc(2025, 3, 10));

  seed_month(london, "2025-03", "stale");
  // The task emits times-updated only when both months could be had; one cached month is not
  // enough.
  refresh_after_change(*app_, london);
  wait_for_tasks();
  EXPECT_EQ(times_updated_count(), 0u);
  // The same shortfall makes refresh_times return false.
  EXPECT_FALSE(refresh_times(*app_, london));

  seed_month(london, "2025-04", "stale");
  refresh_after_change(*app_, london);
  wait_for_tasks();
  EXPECT_EQ(times_updated_count(), 1u);
}

TEST_F(Refresh, ALanguageChangeFetchesTheNewLanguageAndDeletesTheOld) {
  set_now(utc(2025, 3, 10));
  seed_month(london, "2025-03", "english");
  seed_month(london, "2025-04", "english");
  seed_file(cache_folder() / "cities-en.json", "[]");
  serve_times("french");
  const Settings french = with_city("london", "fr");

  refresh_after_change(*app_, french);
  wait_for_tasks();

  // The English months are gone, but cities-en.json stays: city indexes aren't pruned with the
  // months.
  EXPECT_EQ(cache_names(), (std::set<std::string>{
                               "cities-en.json",
                               "times_london_sunni_default_default_fr_2025-03.json",
                               "times_london_sunni_default_default_fr_2025-04.json",
                           }));
  for (const auto& request : server_.requests())
    EXPECT_EQ(request.params.find("lang")->second, "fr");
  EXPECT_EQ(times_updated_count(), 1u);
}

TEST_F(Refresh, TheLoopRunsAtOnceThenEverySixHoursReadingTheSettingsEachPass) {
  set_now(utc(2025, 3, 10));
  serve_times("served");

  // The first pass runs at once, and each pass then schedules the next one six hours on, which
  // shows as one pending timer.
  times_refresh_loop(*app_);
  wait_for_tasks();
  // Without a city a pass only waits for the next one.
  EXPECT_EQ(server_.request_count(), 0u);
  EXPECT_EQ(times_updated_count(), 0u);
  EXPECT_EQ(app_->task_pool().pending_timers(), 1u);

  {
    // The loop reads the settings again on each pass, so a city set now is used by the next pass.
    std::lock_guard lock(state().settings_mutex);
    state().settings = london;
  }
  // One millisecond short of six hours, no pass has run yet.
  app_->clock().advance(6h - 1ms);
  wait_for_tasks();
  EXPECT_EQ(server_.request_count(), 0u);

  app_->clock().advance(1ms);
  wait_for_tasks();
  EXPECT_THAT(times_requests_months(), ElementsAre("2025-03", "2025-04"));
  EXPECT_EQ(times_updated_count(), 1u);

  // The months fetched just now are fresh: the next pass answers from the cache.
  app_->clock().advance(6h);
  // The third pass finds both months fresh and sends no request, yet it still emits times-updated.
  wait_for_tasks();
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(times_updated_count(), 2u);
  EXPECT_EQ(app_->task_pool().pending_timers(), 1u);
}

}  // namespace
}  // namespace peloryn
