// Answers and cache files that no real service writes: JSON the reader
// can't hold, month documents with unusable days, answers beyond their size
// bound, and answers that trickle past the deadline. Each takes the path of
// a body that is not JSON. The real client against a real server on
// 127.0.0.1, the cache in a temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "month_documents.h"
#include "peloryn/json_reader.h"
#include "service_client/service_client.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using std::chrono::system_clock;
using ::testing::HasSubstr;
using ::testing::Matcher;
using testing::read_text;
using testing::ScriptedResponse;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::TestHttpServer;

// One usable day, with a date and all six times as numbers. The bad bodies below vary it one part
// at a time.
const std::string DAY =
    R"({"date":"2025-03-01","times":{"fajr":1,"sunrise":2,"dhuhr":3,"asr":4,"maghrib":5,"isha":6}})";

// Builds a month document for 2025-03. The extra text is spliced in before days and must end with
// a comma: extra "\"x\":1," gives {"v":1,"month":"2025-03","x":1,"days":[...]}.
std::string month_with(std::string_view days, std::string_view extra = "") {
  return R"({"v":1,"month":"2025-03",)" + std::string(extra) + R"("days":[)" + std::string(days) +
         "]}";
}

// A valid month document with a member nested `depth` arrays deep.
std::string nested_month(std::size_t depth) {
  // Nests depth arrays inside the outer object, so the deepest point is depth + 1 levels. With
  // JSON_DEPTH_LIMIT arrays, that is one level over the bound.
  return month_with(DAY, R"("x":)" + std::string(depth, '[') + std::string(depth, ']') + ",");
}

// Pads the document to exactly bytes. The frame is the same document with an empty pad, so the pad
// adds bytes - frame.size() characters, and bytes must be at least frame.size(). For a 150-byte
// frame, 1000 adds 850 'p's.
std::string month_of_size(std::size_t bytes) {
  const std::string frame = month_with(DAY, R"("pad":"",)");
  return month_with(DAY, R"("pad":")" + std::string(bytes - frame.size(), 'p') + R"(",)");
}

// Reader errors start with this phrase; an oversize answer only has to contain its phrase
// somewhere.
const Matcher<const std::string&> NOT_JSON = StartsWith("error decoding response body");
const Matcher<const std::string&> TOO_LARGE = HasSubstr("answer larger than");

struct BadBody {
  const char* name;
  std::string body;
  Matcher<const std::string&> error;
};

// Three kinds of failure: text the JSON reader rejects, JSON that parses but has a day the month
// reader can't use ("unexpected response"), and a document one byte over MONTH_DOCUMENT_LIMIT.
std::vector<BadBody> bad_month_bodies() {
  return {
      {"number beyond a double", R"({"v":1,"generated":1e400,"days":[]})", NOT_JSON},
      {"negative number beyond a double", month_with(DAY, R"("qibla":{"bearing":-1e400},)"),
       NOT_JSON},
      {"deep nesting", nested_month(200000), NOT_JSON},
      {"one level beyond the bound", nested_month(JSON_DEPTH_LIMIT), NOT_JSON},
      {"bytes that are not UTF-8", month_with(DAY, "\"x\":\"\xff\","), NOT_JSON},
      {"a null day", R"({"v":1,"days":[null]})", "unexpected response"},
      {"a day that is text", month_with(DAY + R"(,"2025-03-02")"), "unexpected response"},
      {"a day without times", month_with(R"({"date":"2025-03-01"})"), "unexpected response"},
      {"a day without date",
       month_with(R"({"times":{"fajr":1,"sunrise":2,"dhuhr":3,"asr":4,"maghrib":5,"isha":6}})"),
       "unexpected response"},
      {"a day missing isha",
       month_with(
           R"({"date":"2025-03-01","times":{"fajr":1,"sunrise":2,"dhuhr":3,"asr":4,"maghrib":5}})"),
       "unexpected response"},
      {"a time as text",
       month_with(
           R"({"date":"2025-03-01","times":{"fajr":"1","sunrise":2,"dhuhr":3,"asr":4,"maghrib":5,"isha":6}})"),
       "unexpected response"},
      {"a month beyond its size bound", month_of_size(MONTH_DOCUMENT_LIMIT + 1), TOO_LARGE},
  };
}

// The language is part of the cache key, so lahore() and lahore("en") name two different month
// files: one seeded and one left absent.
Settings lahore(std::string lang = "ur") {
  Settings settings;
  settings.city = City{"pakistan/lahore", "Lahore", "Punjab", "Pakistan", "Asia/Karachi"};
  settings.lang = std::move(lang);
  return settings;
}

class BadAnswers : public ::testing::Test {
 protected:
  // Every request goes to the local test server with a 5 s deadline, and the client sees now_ as
  // the current time instead of the real clock.
  BadAnswers() {
    env_.local_data_dir = temp_.path() / "com.peloryn.desktop";
    env_.base_url = server_.base_url();
    env_.timeout = 5s;
    env_.now = [this] { return now_; };
  }

  std::filesystem::path month_file(const Settings& settings) {
    return *times_cache_path(env_, settings, "2025-03");
  }
  std::filesystem::path cache_file(std::string_view name) {
    return *cache_dir(env_) / std::string(name);
  }
  // Backdates the file 40 days before now_, so it is too old for any age given below and serves
  // only as a fallback.
  void seed(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(now_ - 40 * 24h));
  }

  TempFolder temp_;
  TestHttpServer server_;
  ServiceEnv env_;
  // Fixed at 10 March 2025, inside the month 2025-03 that the tests load.
  system_clock::time_point now_ = std::chrono::sys_days{std::chrono::year{2025} / 3 / 10};
};

// With Age{}, no cached copy is fresh enough, so every load asks the server: two requests per
// body. A copy is returned unchanged and never overwritten. Without one, the error surfaces and no
// file is written.
TEST_F(BadAnswers, AMonthTheReaderCantHoldGivesTheCachedCopyOrTheErrorAndWritesNothing) {
  const std::string stale = testing::month_document("2025-03", "stale").dump();
  for (const auto& bad : bad_month_bodies()) {
    SCOPED_TRACE(bad.name);
    server_.answer("/api/times", {200, bad.body});
    const auto with_copy = lahore();
    seed(month_file(with_copy), stale);

    auto fallback = load_times(Age{}, env_, with_copy, "2025-03");
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fallback.value()["marker"], "stale");
    EXPECT_EQ(read_text(month_file(with_copy)), stale);

    const auto without_copy = lahore("en");
    auto failure = load_times(Age{}, env_, without_copy, "2025-03");
    ASSERT_FALSE(failure);
    EXPECT_THAT(failure.error(), bad.error);
    EXPECT_FALSE(std::filesystem::exists(month_file(without_copy)));
  }
  EXPECT_EQ(server_.request_count(), 2 * bad_month_bodies().size());
}

TEST_F(BadAnswers, ACachedMonthTheReaderCantHoldCountsAsAbsentAndIsReplaced) {
  const std::string served = testing::month_document("2025-03", "served").dump();
  server_.answer("/api/times", {200, served});
  for (const auto& bad : bad_month_bodies()) {
    SCOPED_TRACE(bad.name);
    const auto settings = lahore();
    seed(month_file(settings), bad.body);
    // Even a fresh bad copy is no answer: the service is asked.
    std::filesystem::last_write_time(month_file(settings), std::chrono::file_clock::from_sys(now_));
    const std::size_t asked = server_.request_count();

    // Age{43200, 0} allows twelve hours and the copy was written at now_, so only its bad content
    // makes the client ask.
    auto result = load_times(Age{43200, 0}, env_, settings, "2025-03");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value()["marker"], "served");
    EXPECT_EQ(server_.request_count(), asked + 1);
    EXPECT_EQ(nlohmann::json::parse(read_text(month_file(settings))),
              nlohmann::json::parse(served));

    // Offline, a bad copy is no fallback either.
    server_.answer("/api/times", {500, "down", "text/plain"});
    seed(month_file(settings), bad.body);
    auto offline = load_times(Age{}, env_, settings, "2025-03");
    ASSERT_FALSE(offline);
    // The HTTP error comes back, not a parse error: the bad copy is dropped without being
    // reported.
    EXPECT_EQ(offline.error(), "HTTP 500 Internal Server Error");
    // Restores the good answer for the next body.
    server_.answer("/api/times", {200, served});
  }
}

// The city index, the position and the update manifest share one reader.
TEST_F(BadAnswers, OtherAnswersTheReaderCantHoldGiveTheCachedCopyOrTheError) {
  struct Case {
    const char* name;
    std::string path;
    std::size_t limit;
    std::string body;
    Matcher<const std::string&> error;
  };
  // 100001 nested arrays.
  const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
  // A JSON string of limit characters plus two quotes, which is two bytes over the bound.
  const std::string big_small = "\"" + std::string(SMALL_ANSWER_LIMIT, 'x') + "\"";
  const std::string big_index = "\"" + std::string(CITY_INDEX_LIMIT, 'x') + "\"";
  const Case cases[] = {
      {"index beyond a double", "/data/search-en.json", CITY_INDEX_LIMIT, "[[\"a\",1e999]]",
       NOT_JSON},
      {"index deep", "/data/search-en.json", CITY_INDEX_LIMIT, deep, NOT_JSON},
      {"index too large", "/data/search-en.json", CITY_INDEX_LIMIT, big_index, TOO_LARGE},
      {"position beyond a double", "/api/locate", SMALL_ANSWER_LIMIT, R"({"lat":1e400})", NOT_JSON},
      {"position deep", "/api/locate", SMALL_ANSWER_LIMIT, deep, NOT_JSON},
      {"position too large", "/api/locate", SMALL_ANSWER_LIMIT, big_small, TOO_LARGE},
      {"manifest beyond a double", "/desktop/update/latest.json", SMALL_ANSWER_LIMIT,
       R"({"version":"0.2.0","size":1e400})", NOT_JSON},
      {"manifest too large", "/desktop/update/latest.json", SMALL_ANSWER_LIMIT, big_small,
       TOO_LARGE},
  };
  // Each case runs three ways. A good cached copy is returned; with no cache name the error comes
  // back; with the bad body itself as the cached copy the error comes back too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(c.path, {200, c.body});
    seed(cache_file("kept.json"), R"(["kept"])");
    // The fifth argument is the size bound for this answer.
    auto fallback = fetch_json(Age{}, env_, c.path, "kept.json", c.limit);
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fallback.value(), nlohmann::json::array({"kept"}));
    EXPECT_EQ(read_text(cache_file("kept.json")), R"(["kept"])");

    auto failure = fetch_json(Age{}, env_, c.path, std::nullopt, c.limit);
    ASSERT_FALSE(failure);
    EXPECT_THAT(failure.error(), c.error);
    // A cache file the reader can't hold is no fallback.
    seed(cache_file("bad.json"), c.body);
    auto no_copy = fetch_json(Age{}, env_, c.path, "bad.json", c.limit);
    ASSERT_FALSE(no_copy);
    EXPECT_THAT(no_copy.error(), c.error);
  }
}

TEST_F(BadAnswers, AnEndlessAnswerStopsAtItsSizeBound) {
  // The server repeats a 64 KiB chunk with no pause, so only the size bound can end the read, well
  // before the deadline.
  const std::string chunk(64 << 10, ' ');
  server_.answer("/api/times", {200, chunk, "application/json", {}, 0ms});
  const auto started = steady_clock::now();
  auto result = load_times(Age{}, env_, lahore(), "2025-03");
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), TOO_LARGE);
  EXPECT_LT(steady_clock::now() - started, 4s);  // well before the 5 s deadline
  EXPECT_FALSE(std::filesystem::exists(month_file(lahore())));
}

TEST_F(BadAnswers, ATricklingAnswerEndsAtTheDeadline) {
  // A byte every 20 ms: never silent long enough for a read time-out.
  server_.answer("/api/times", {200, " ", "application/json", {}, 20ms});
  server_.answer("/api/locate", {200, " ", "application/json", {}, 20ms});
  // A shorter deadline keeps the test quick. The limits below follow from it: between 1.3 s and
  // 2.5 s.
  env_.timeout = 1500ms;
  const auto settings = lahore();
  seed(month_file(settings), testing::month_document("2025-03", "stale").dump());
  // With a copy, reaching the deadline leads to the stale copy. Without one, fetch_json reports
  // the time-out.
  for (const bool with_copy : {true, false}) {
    SCOPED_TRACE(with_copy ? "with a copy" : "without a copy");
    const auto started = steady_clock::now();
    auto result = with_copy ? load_times(Age{}, env_, settings, "2025-03")
                            : fetch_json(Age{}, env_, "/api/locate", std::nullopt);
    const auto took = steady_clock::now() - started;
    if (with_copy) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result.value()["marker"], "stale");
    } else {
      ASSERT_FALSE(result);
      EXPECT_THAT(result.error(), HasSubstr("timed out"));
    }
    // Busy up to the deadline (the client's clock starts a little earlier
    // than ours), and not a second longer.
    EXPECT_GE(took, env_.timeout - 200ms);
    EXPECT_LT(took, env_.timeout + 1s);
  }
}

}  // namespace
}  // namespace peloryn
