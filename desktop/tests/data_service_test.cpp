// load_times and fetch_json against a real HTTP server on 127.0.0.1, with
// the cache in a temporary folder and "now" pinned.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "service_client/service_client.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;
using ::testing::HasSubstr;
using testing::ScriptedResponse;
using ::testing::StartsWith;
using testing::TestHttpServer;

// Gives midnight UTC of a civil date. utc(2025, 3, 10) is the fixture's pinned clock.
system_clock::time_point utc(int y, unsigned m, unsigned d) {
  return std::chrono::sys_days{std::chrono::year{y} / m / d};
}

using testing::read_text;
using testing::TempFolder;

// A month document as the service writes it; `padding` makes it larger.
nlohmann::json month_document(std::string_view month, std::string_view marker,
                              std::size_t padding = 0) {
  nlohmann::json days = nlohmann::json::array();
  const std::int64_t first = 1740787200;  // 2025-03-01T00:00:00Z
  // Each of the 31 days has its base at its own UTC midnight, for example day 10 at first + 9 *
  // 86400. Every instant is that base plus a fixed offset, so two documents differ only in month
  // text, marker and padding. "%.7s" keeps at most seven characters of month, so "2025-03" and day
  // 5 give "2025-03-05".
  for (int day = 1; day <= 31; ++day) {
    const std::int64_t base = first + (day - 1) * 86400;
    char date[16];
    std::snprintf(date, sizeof date, "%.7s-%02d", month.data(), day);
    days.push_back({{"date", date},
                    {"times",
                     {{"fajr", base + 18000},
                      {"sunrise", base + 22000},
                      {"dhuhr", base + 43000},
                      {"asr", base + 55000},
                      {"maghrib", base + 64000},
                      {"isha", base + 69000}}},
                    {"asrAlt", base + 58000},
                    {"hijri", {{"d", day}, {"month", "Ramadan"}, {"y", 1446}}},
                    {"events", nlohmann::json::array()}});
  }
  // The marker sits in city.name. Equality checks tell which copy was answered, "cached" or
  // "served", through that field alone.
  return {{"v", 1},
          {"month", month},
          {"generated", first},
          {"city", {{"slug", "pakistan/lahore"}, {"name", marker}, {"tz", "Asia/Karachi"}}},
          {"calc", {{"methodLabel", "Karachi"}, {"asr", "hanafi"}, {"jafariaOffered", true}}},
          {"qibla", {{"bearing", 255.7}}},
          {"days", days},
          {"padding", std::string(padding, 'p')}};
}

// school and method are left unset. The cache file name test expects them to appear there as
// "sunni" and "default".
Settings lahore() {
  Settings settings;
  settings.city = City{"pakistan/lahore", "Lahore", "Punjab", "Pakistan", "Asia/Karachi"};
  settings.asr = "hanafi";
  settings.lang = "ur";
  return settings;
}

class ServiceTest : public ::testing::Test {
 protected:
  // now is read through the lambda on every call, so assigning now_ during a test moves the clock
  // that the next load sees. The lambda captures this, so env_ is only valid while the fixture
  // lives.
  ServiceTest() {
    env_.local_data_dir = temp_.path() / "com.peloryn.desktop";
    env_.base_url = server_.base_url();
    env_.timeout = 30s;
    env_.now = [this] { return now_; };
  }

  // The optional from times_cache_path is dereferenced without a check. Use this only with
  // settings that have a city and with a well-formed month.
  std::filesystem::path month_file(const Settings& settings, std::string_view month) {
    return *times_cache_path(env_, settings, month);
  }
  void seed(const std::filesystem::path& path, const nlohmann::json& document,
            system_clock::time_point written) {
    // The document is written first and then backdated, because writing would reset the file's
    // time. dump() without indent writes compact text, the same form the cache is expected to
    // hold.
    std::ofstream(path, std::ios::binary) << document.dump();
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(written));
  }
  // Turns the file's time into system_clock so it can be compared with now_ or offset from it.
  system_clock::time_point write_time(const std::filesystem::path& path) {
    return std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
  }
  void serve_times(const nlohmann::json& document) {
    // This scripts the bare path, so it answers every query and replaces any parameter scripts for
    // /api/times.
    server_.answer("/api/times", {200, document.dump()});
  }

  // 43200 seconds is twelve hours.
  static constexpr Age k12Hours{43200, 0};
  TempFolder temp_;
  TestHttpServer server_;
  ServiceEnv env_;
  // Declaration order matters: temp_ and server_ exist before the constructor body reads their
  // path and URL.
  system_clock::time_point now_ = utc(2025, 3, 10);
};

TEST_F(ServiceTest, AFreshCachedCopyIsAnsweredWithoutARequest) {
  const auto path = month_file(lahore(), "2025-03");
  const auto cached = month_document("2025-03", "cached");
  // An eleven-hour-old copy is within twelve hours, so it is answered as it stands.
  seed(path, cached, now_ - 11h);
  serve_times(month_document("2025-03", "served"));

  auto result = load_times(k12Hours, env_, lahore(), "2025-03");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), cached);

  // A write time in the future is age zero: fresh for any maximum age above 0.
  seed(path, cached, now_ + 1h);
  result = load_times(Age{1, 0}, env_, lahore(), "2025-03");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), cached);
  // The zero covers both loads: neither the fresh copy nor the future-dated copy caused a request.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ServiceTest, AStaleCopyIsRefreshedRewrittenAndThenAnsweredFromTheCache) {
  const auto path = month_file(lahore(), "2025-03");
  seed(path, month_document("2025-03", "old"), now_ - 12h);  // exactly the maximum: stale
  const auto served = month_document("2025-03", "new");
  serve_times(served);

  auto result = load_times(k12Hours, env_, lahore(), "2025-03");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), served);
  const auto text = read_text(path);
  // The refreshed copy is stored compact, with no line breaks, and it parses back to exactly what
  // was served.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_THAT(text, HasSubstr(R"("generated":1740787200)"));
  EXPECT_EQ(nlohmann::json::parse(text), served);
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.requests()[0].user_agent, "PelorynDesktop/0.1.7");
  EXPECT_EQ(server_.requests()[0].path, "/api/times");

  // This moves now_ to one second past whatever time the refresh stamped on the file. The new copy
  // is then one second old and fresh under the twelve-hour bound, so no request is expected.
  now_ = write_time(path) + 1s;
  result = load_times(k12Hours, env_, lahore(), "2025-03");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), served);
  EXPECT_EQ(server_.request_count(), 1u);

  // Maximum age 0 always asks.
  result = load_times(Age{}, env_, lahore(), "2025-03");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(ServiceTest, EveryFailureFallsBackToACachedCopyOfAnyAgeOrGivesItsText) {
  // A server that was started and then stopped leaves a loopback port that refuses connections.
  // The "refused" case points base_url at it.
  TestHttpServer stopped;
  const std::string refused_url = stopped.base_url();
  stopped.stop();

  // Each case scripts one failure. error is the matcher that the text of the failure must satisfy
  // when there is no copy to fall back on.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    ::testing::Matcher<const std::string&> error;
  };
  const Case cases[] = {
      {"404",
       [&] {
         server_.answer("/api/times", {404, "{}"});
       },
       "HTTP 404 Not Found"},
      {"500",
       [&] {
         server_.answer("/api/times", {500, "oops", "text/plain"});
       },
       "HTTP 500 Internal Server Error"},
      {"not JSON",
       [&] {
         server_.answer("/api/times", {200, "<html>", "text/html"});
       },
       StartsWith("error decoding response body")},
      {"v 1.0",
       [&] {
         // The float 1.0 is rejected although it equals 1 in value, so v must be an integer 1.
         server_.answer("/api/times", {200, R"({"v":1.0,"days":[]})"});
       },
       "unexpected response"},
      {"v text",
       [&] {
         server_.answer("/api/times", {200, R"({"v":"1","days":[]})"});
       },
       "unexpected response"},
      {"v missing",
       [&] {
         server_.answer("/api/times", {200, R"({"days":[]})"});
       },
       "unexpected response"},
      {"days object",
       [&] {
         server_.answer("/api/times", {200, R"({"v":1,"days":{}})"});
       },
       "unexpected response"},
      {"array",
       [&] {
         server_.answer("/api/times", {200, R"([1])"});
       },
       "unexpected response"},
      {"refused", [&] { env_.base_url = refused_url; }, HasSubstr("onnect")},
      {"deadline",
       [&] {
         // The 30 s hold outlasts the 300 ms timeout. The server's held handler is cut short when
         // the fixture stops it.
         server_.answer("/api/times",
                        {200, month_document("2025-03", "late").dump(), "application/json", 30s});
         env_.timeout = 300ms;
       },
       HasSubstr("timed out")},
  };
  const auto stale = month_document("2025-03", "stale");
  // The two settings differ only in lang, which is part of the cache file name. without_copy
  // therefore never finds the seeded file.
  const auto with_copy = lahore();
  auto without_copy = lahore();
  without_copy.lang = "en";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // base_url and timeout are reset each round because the "refused" and "deadline" cases change
    // env_.
    env_.base_url = server_.base_url();
    env_.timeout = 30s;
    c.arrange();
    const auto path = month_file(with_copy, "2025-03");
    // Forty days is far past twelve hours, which shows the fallback accepts a copy of any age.
    seed(path, stale, now_ - 40 * 24h);
    // These are captured so the checks below can show the fallback neither rewrote the file nor
    // touched its time.
    const auto stale_text = read_text(path);
    const auto stale_time = write_time(path);

    const auto started = std::chrono::steady_clock::now();
    auto fallback = load_times(k12Hours, env_, with_copy, "2025-03");
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fallback.value(), stale);
    EXPECT_EQ(read_text(path), stale_text);
    EXPECT_EQ(write_time(path), stale_time);

    // A maximum age of 0 always asks. With no copy to fall back on, the failure's text is
    // returned.
    auto failure = load_times(Age{}, env_, without_copy, "2025-03");
    ASSERT_FALSE(failure);
    EXPECT_THAT(failure.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(month_file(without_copy, "2025-03")));
    // Two loads within their 300 ms deadlines, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }
}

// The month is checked before the cache or the network is used. The error is the bare word
// "month".
TEST_F(ServiceTest, AMalformedMonthTouchesNeitherTheCacheNorTheNetwork) {
  serve_times(month_document("2025-03", "served"));
  for (const char* month : {"2025-00", "2025-13", "2025-1", "2025/01", "", "2025-03 "}) {
    auto result = load_times(Age{}, env_, lahore(), month);
    ASSERT_FALSE(result) << month;
    EXPECT_EQ(result.error(), "month");
  }
  EXPECT_EQ(server_.request_count(), 0u);
  // Not even the local data folder is created for a rejected month.
  EXPECT_FALSE(std::filesystem::exists(*env_.local_data_dir));
}

TEST_F(ServiceTest, NoCityIsNoCityBeforeAnyRequest) {
  serve_times(month_document("2025-03", "served"));
  // A default Settings has no city, and it fails before any request is made.
  auto result = load_times(Age{}, env_, Settings{}, "2025-03");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no city");
  EXPECT_EQ(server_.request_count(), 0u);
}

// A cache that can't be written keeps nothing, and hides nothing either.
TEST_F(ServiceTest, WithoutACacheFolderTheServiceStillAnswers) {
  const auto served = month_document("2025-03", "served");
  serve_times(served);
  // The cache folder cannot be used in either way: there is no local folder, or a regular file
  // sits where the cache folder goes.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"no local folder", [&] { env_.local_data_dir.reset(); }},
      {"a file where the cache folder goes",
       [&] {
         env_.local_data_dir = temp_.path() / "com.peloryn.desktop";
         std::filesystem::create_directories(*env_.local_data_dir);
         std::ofstream(*env_.local_data_dir / "cache") << "not a folder";
       }},
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    arrange();
    const auto result = load_times(k12Hours, env_, lahore(), "2025-03");
    // Wrapping the error as JSON makes a failing case print its error text and lets the loop go
    // on.
    EXPECT_EQ(result ? result.value() : nlohmann::json(result.error()), served);
  }
  // Two requests mean nothing was cached between the cases.
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(read_text(temp_.path() / "com.peloryn.desktop" / "cache"), "not a folder");
}

TEST_F(ServiceTest, MethodAndAsrAreSentOnlyForTheSunniSchoolAndOnlyWhenSet) {
  struct Case {
    const char* school;
    std::optional<std::string> method;
    std::optional<std::string> asr;
    const char* query;
  };
  // method and asr follow lang in that order, only for sunni and only when set. shia drops both
  // even when they are set.
  const Case cases[] = {
      {"sunni", std::nullopt, std::nullopt, "school=sunni&lang=ur"},
      {"sunni", "Karachi", std::nullopt, "school=sunni&lang=ur&method=Karachi"},
      {"sunni", std::nullopt, "hanafi", "school=sunni&lang=ur&asr=hanafi"},
      {"sunni", "MWL", "standard", "school=sunni&lang=ur&method=MWL&asr=standard"},
      {"shia", "Karachi", "hanafi", "school=shia&lang=ur"},
  };
  serve_times(month_document("2025-03", "served"));
  for (const auto& c : cases) {
    auto settings = lahore();
    settings.school = c.school;
    settings.method = c.method;
    settings.asr = c.asr;
    ASSERT_TRUE(load_times(Age{}, env_, settings, "2025-03"));
    // The query always starts with city and month.
    EXPECT_EQ(server_.requests().back().raw_query,
              std::string("city=pakistan/lahore&month=2025-03&") + c.query);
  }
}

TEST_F(ServiceTest, ASlugKeepsItsSlashInTheQueryAndIsPercentEncodedWhereItMustBe) {
  serve_times(month_document("2025-03", "served"));
  // Slashes stay as they are, a space becomes %20, and each byte of a non-ASCII UTF-8 character is
  // percent-encoded.
  const std::pair<const char*, const char*> slugs[] = {
      {"pakistan/lahore", "city=pakistan/lahore&"},
      {"united-states/new york", "city=united-states/new%20york&"},
      {"sverige/malmö", "city=sverige/malm%c3%b6&"},
  };
  for (const auto& [slug, raw] : slugs) {
    auto settings = lahore();
    settings.city->slug = slug;
    auto result = load_times(Age{}, env_, settings, "2025-03");
    ASSERT_TRUE(result) << slug << ": " << result.error();
    const auto request = server_.requests().back();
    // Hex digits may come in either case.
    std::string query = request.raw_query;
    for (char& ch : query) {
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    EXPECT_THAT(query, StartsWith(raw));
    // The server's decoded parameter gives back the exact slug.
    EXPECT_EQ(request.params.find("city")->second, slug);
  }
  // The file is the one from the first round, the unchanged Lahore slug. In its name the slash
  // becomes '~' and school, method, asr, lang and month follow.
  EXPECT_TRUE(std::filesystem::exists(month_file(lahore(), "2025-03")));
  EXPECT_EQ(month_file(lahore(), "2025-03").filename(),
            "times_pakistan~lahore_sunni_default_hanafi_ur_2025-03.json");
}

TEST_F(ServiceTest, FetchJsonWithACacheNameKeepsAndFallsBackToTheFile) {
  const nlohmann::json rows = nlohmann::json::parse(R"([["Lahore","pakistan/lahore",1]])");
  server_.answer("/data/search-en.json", {200, rows.dump()});
  // 2592000 seconds is thirty days.
  const Age month_of_days{2592000, 0};

  auto result = fetch_json(month_of_days, env_, "/data/search-en.json", "cities-en.json");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), rows);
  // With a cache name, the answer is kept under cache/<name> in compact form.
  const auto path = *env_.local_data_dir / "cache" / "cities-en.json";
  EXPECT_EQ(read_text(path), rows.dump());

  // Twenty-nine days is within thirty, so the file answers and no request is made.
  now_ = write_time(path) + 29 * 24h;
  result = fetch_json(month_of_days, env_, "/data/search-en.json", "cities-en.json");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(server_.request_count(), 1u);

  server_.answer("/data/search-en.json", {500, "down", "text/plain"});
  // Thirty-one days is stale, so a request goes out. Its 500 then falls back to the file.
  now_ = write_time(path) + 31 * 24h;
  result = fetch_json(month_of_days, env_, "/data/search-en.json", "cities-en.json");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), rows);
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(ServiceTest, FetchJsonWithoutACacheNameAlwaysAsksAndWritesNothing) {
  server_.answer("/api/locate", {200, R"({"lat":31.5,"lon":74.3})"});
  for (int i = 0; i < 2; ++i) {
    // Without a cache name, each call asks the server and nothing is written.
    auto result = fetch_json(Age{}, env_, "/api/locate", std::nullopt);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value()["lat"], 31.5);
  }
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(server_.requests()[1].user_agent, "PelorynDesktop/0.1.7");
  EXPECT_FALSE(std::filesystem::exists(*env_.local_data_dir));

  // No cache folder is no error here, and any JSON value is accepted.
  env_.local_data_dir.reset();
  server_.answer("/desktop/update/latest.json", {200, R"("0.2.0")"});
  // A cache name with no local folder is no error. Unlike a month answer, a bare JSON string is
  // accepted.
  auto text = fetch_json(Age{}, env_, "/desktop/update/latest.json", "latest.json");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), "0.2.0");

  // The test server answers an unscripted path with 404.
  auto missing = fetch_json(Age{}, env_, "/nothing-here", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "HTTP 404 Not Found");
}

// Many tasks fetching and writing one month while the reminder thread reads
// it: once the file exists, every read must give the whole document.
TEST_F(ServiceTest, ConcurrentWritersNeverShowAReaderATornDocument) {
  // 256 << 10 is 262144 padding characters. This makes each write large, so a partly written file
  // would show up as a failed or different read.
  const auto document = month_document("2025-03", "big", 256 << 10);
  // The 20 ms hold keeps the eight writers' requests overlapping.
  server_.answer("/api/times", {200, document.dump(), "application/json", 20ms});
  const auto path = month_file(lahore(), "2025-03");

  std::atomic<bool> writing{true};
  std::atomic<int> whole_reads{0};
  std::atomic<int> torn_reads{0};
  std::thread reader([&] {
    // Failed reads before the file first appears are expected. After one whole read, any failed or
    // different read counts as torn.
    bool seen = false;
    while (writing.load()) {
      const auto read = read_cache_file(path);
      if (read) {
        seen = true;
        (read->first == document ? whole_reads : torn_reads)++;
      } else if (seen) {
        torn_reads++;
      }
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  // Eight threads times four loads at age 0 is 32 requests, each of which rewrites the file.
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        if (!load_times(Age{}, env_, lahore(), "2025-03")) {
          failures++;
        }
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  // The reader stops only after every writer has joined, so it watches the whole window.
  writing = false;
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(server_.request_count(), 32u);
  EXPECT_EQ(torn_reads.load(), 0);
  EXPECT_GT(whole_reads.load(), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the month file is left in the folder, with no leftover files from the writes.
  EXPECT_THAT(names, ::testing::ElementsAre(path.filename().string()));
}

}  // namespace
}  // namespace peloryn
