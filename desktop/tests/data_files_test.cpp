// Month arithmetic, cache keys and paths, cache files and reason phrases:
// everything of the service client that needs no server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "service_client/service_client.h"
#include "temp_folder.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;
using std::chrono::system_clock;

// Midnight UTC on the given date, plus an optional time of day.
system_clock::time_point utc(int y, unsigned m, unsigned d, std::chrono::seconds time = 0s) {
  return sys_days{std::chrono::year{y} / m / d} + time;
}

using testing::read_text;
using testing::TempFolder;

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets the modification time that the cache reader measures age from.
void set_write_time(const std::filesystem::path& path, system_clock::time_point when) {
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// Only the slug is set. School, method, asr and language keep Settings' defaults, which the
// expected keys show as sunni, default, default and en.
Settings with_city(std::string slug) {
  Settings settings;
  settings.city = City{std::move(slug), "Name", "", "", ""};
  return settings;
}

// Months are counted as year*12 + month. From 2025-01, offset -25 gives 24275 months, that is
// 2022-12, and -24300 reaches year 0. Years are written without padding, and a negative year keeps
// its sign, as in -1-12.
TEST(MonthString, MovesTheUtcMonthByTheOffset) {
  struct Case {
    system_clock::time_point now;
    std::int32_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {utc(2025, 1, 15), -1, "2024-12"},
      {utc(2025, 12, 15), 1, "2026-01"},
      {utc(2025, 2, 10), -2, "2024-12"},
      {utc(2025, 1, 10), -2, "2024-11"},
      {utc(2025, 1, 10), -25, "2022-12"},
      {utc(2025, 1, 10), 24, "2027-01"},
      {utc(2025, 3, 1), 0, "2025-03"},
      // 01:00 on 1 March three hours ahead of UTC is still February in UTC.
      {utc(2025, 2, 28, 22h), 0, "2025-02"},
      {utc(2024, 12, 31, 23h + 59min + 59s), 0, "2024-12"},
      {utc(2025, 1, 1), 0, "2025-01"},
      {utc(2025, 1, 10), -24300, "0-01"},
      {utc(2025, 1, 10), -24301, "-1-12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(month_string(c.offset, c.now), c.expected) << "offset " << c.offset;
  }
}

// Exactly four ASCII digits, a dash and a month from 01 to 12. Full-width digits, other separators
// and extra characters are all rejected.
TEST(MonthText, AcceptsOnlyFourDigitsDashAndMonth01To12) {
  for (const char* good : {"2025-01", "2025-12", "0000-09", "9999-10"}) {
    EXPECT_TRUE(is_month_text(good)) << good;
  }
  for (const char* bad : {"2025-00", "2025-13", "2025-1", "2025/01", "2025-1a", "20a5-01",
                          "2025-011", "-2025-01", "", "2025_01", "２０２５-01"}) {
    EXPECT_FALSE(is_month_text(bad)) << bad;
  }
}

// Both slash and backslash in the slug become ~, and the parts are joined by _. No city means no
// key.
TEST(CacheKey, JoinsSlugSchoolMethodAsrAndLanguage) {
  auto lahore = with_city("pakistan/lahore");
  lahore.asr = "hanafi";
  lahore.lang = "ur";
  EXPECT_EQ(cache_key(lahore), "pakistan~lahore_sunni_default_hanafi_ur");

  auto backslashed = with_city(R"(a\b/c)");
  backslashed.school = "shia";
  backslashed.method = "Jafari";
  EXPECT_EQ(cache_key(backslashed), "a~b~c_shia_Jafari_default_en");

  EXPECT_EQ(cache_key(Settings{}), std::nullopt);
}

// The file sits in cache under the data folder and is named times_, the key, _, the month and
// .json. Without a key there is no path.
TEST(CachePaths, NameTheMonthFileInTheCacheFolder) {
  TempFolder temp;
  ServiceEnv env;
  env.local_data_dir = temp.path() / "com.peloryn.desktop";
  auto lahore = with_city("pakistan/lahore");
  lahore.asr = "hanafi";
  lahore.lang = "ur";

  EXPECT_EQ(times_cache_path(env, lahore, "2025-03"),
            temp.path() / "com.peloryn.desktop" / "cache" /
                "times_pakistan~lahore_sunni_default_hanafi_ur_2025-03.json");
  EXPECT_EQ(times_cache_path(env, Settings{}, "2025-03"), std::nullopt);
}

// Each call recreates the folder and any missing parents. A file in its place, or no data folder
// set, gives nullopt, and so does the month path built on it.
TEST(CacheDir, IsMadeOnEveryCallAndAbsentWhenItCannotBe) {
  TempFolder temp;
  ServiceEnv env;
  env.local_data_dir = temp.path() / "deep" / "com.peloryn.desktop";
  const auto expected = *env.local_data_dir / "cache";

  EXPECT_EQ(cache_dir(env), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  std::filesystem::remove_all(temp.path() / "deep");
  EXPECT_EQ(cache_dir(env), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));

  std::filesystem::remove_all(expected);
  write_text(expected, "a file where the folder belongs");
  EXPECT_EQ(cache_dir(env), std::nullopt);

  env.local_data_dir.reset();
  EXPECT_EQ(cache_dir(env), std::nullopt);
  EXPECT_EQ(times_cache_path(env, with_city("x"), "2025-01"), std::nullopt);
}

// Age is now minus the write time, split into whole seconds and nanoseconds: 100 s 250 ms gives
// 100 and 250000000.
TEST(ReadCacheFile, GivesTheValueAndItsAgeSinceTheLastWrite) {
  TempFolder temp;
  const auto path = temp.path() / "doc.json";
  write_text(path, R"({"v":1,"days":[]})");
  const auto written = utc(2025, 3, 1, 12h);
  set_write_time(path, written);

  const auto read = read_cache_file(path, written + 100s + 250ms);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first, nlohmann::json::parse(R"({"v":1,"days":[]})"));
  EXPECT_EQ(read->second.seconds, 100u);
  EXPECT_EQ(read->second.nanos, 250'000'000u);

  // A write time in the future is age zero.
  const auto early = read_cache_file(path, written - 1h);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->second, Age{});
}

// Any JSON value is accepted, arrays too. Truncated, empty or trailing text, a missing file and a
// folder all give no value.
TEST(ReadCacheFile, AcceptsAnyJsonButNothingUnreadable) {
  TempFolder temp;
  const auto now = system_clock::now();
  const auto array = temp.path() / "cities-en.json";
  write_text(array, R"([["a","b"],1,"x"])");
  ASSERT_TRUE(read_cache_file(array, now));
  EXPECT_TRUE(read_cache_file(array, now)->first.is_array());

  const std::pair<const char*, const char*> unusable[] = {
      {"torn.json", R"({"v":1,"days":[{"date":"2025-0)"},
      {"empty.json", ""},
      {"trailing.json", R"({"v":1} x)"},
  };
  for (const auto& [name, text] : unusable) {
    write_text(temp.path() / name, text);
    EXPECT_FALSE(read_cache_file(temp.path() / name, now)) << name;
  }
  EXPECT_FALSE(read_cache_file(temp.path() / "missing.json", now));
  EXPECT_FALSE(read_cache_file(temp.path(), now));  // a folder
}

// The longer unparsable content must be gone entirely and the text must be compact, with no
// newline and no ": ". No temporary file may be left beside it.
TEST(WriteCacheFile, ReplacesTheFileWithCompactJsonAndLeavesNothingElse) {
  TempFolder temp;
  const auto path = temp.path() / "times_x_sunni_default_default_en_2025-03.json";
  write_text(path, "an older, longer and unparsable content of the file ..........");
  const auto document = nlohmann::json::parse(
      R"({"v": 1, "generated": 1740787200, "qibla": {"bearing": 118.5},
          "days": [{"date": "2025-03-01", "times": {"fajr": 1740805200}}],
          "unknownMember": [true, null, "ü"]})");

  write_cache_file(path, document);

  const auto text = read_text(path);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_THAT(text, ::testing::HasSubstr(R"("generated":1740787200)"));
  EXPECT_EQ(nlohmann::json::parse(text), document);
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    left.push_back(entry.path());
  }
  EXPECT_THAT(left, ::testing::ElementsAre(path));
}

// A folder that does not exist makes the write fail. Nothing is created and no error reaches the
// caller.
TEST(WriteCacheFile, DropsAFailureSilently) {
  TempFolder temp;
  const auto missing_folder = temp.path() / "no-such-folder" / "file.json";
  write_cache_file(missing_folder, nlohmann::json::object());
  EXPECT_FALSE(std::filesystem::exists(missing_folder));
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// Known codes get their reason phrase; any other code, including 0, 299 and 599, gets <unknown
// status code>.
TEST(HttpStatusError, UsesTheStandardReasonPhrase) {
  const std::pair<long, const char*> cases[] = {
      {404, "HTTP 404 Not Found"},
      {500, "HTTP 500 Internal Server Error"},
      {301, "HTTP 301 Moved Permanently"},
      {413, "HTTP 413 Content Too Large"},
      {429, "HTTP 429 Too Many Requests"},
      {511, "HTTP 511 Network Authentication Required"},
      {100, "HTTP 100 Continue"},
      {299, "HTTP 299 <unknown status code>"},
      {599, "HTTP 599 <unknown status code>"},
      {0, "HTTP 0 <unknown status code>"},
  };
  for (const auto& [status, expected] : cases) {
    EXPECT_EQ(http_status_error(status), expected);
  }
}

}  // namespace
}  // namespace peloryn
