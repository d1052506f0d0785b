// Answers that read as JSON and are no document of the kind asked for: a
// month answer without the month's days, city, method, a zone or sane
// instants, and a city index without a row the settings page can use. Each
// would replace a good cached copy; the copy must stay and answer. The real
// client against a real server on 127.0.0.1, the cache in a temporary
// folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app_fixture.h"
#include "month_documents.h"
#include "peloryn/shell/platform.h"
#include "service_client/service_client.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::read_text;

constexpr Age PAGE_MAX_AGE{43200, 0};

// The answer, or its error as {"error": text}: every case of a table
// reports, not only the first that fails.
json answered(const Result<json>& result) {
  return result ? result.value() : json{{"error", result.error()}};
}
const json UNEXPECTED = {{"error", "unexpected response"}};

class WrongShapes : public ::testing::Test, protected testing::AppFixture {
 protected:
  void SetUp() override {
    make_app({}, /*run_setup=*/false, city);
    app_->start();
  }

  // A copy 40 days old: stale for every bound, still the fallback.
  void seed_copy(const std::filesystem::path& path, const std::string& text) {
    seed_file(path, text, 40 * 24h);
  }

  const Settings city = testing::with_city("pakistan/karachi");
};

TEST_F(WrongShapes, AWrongMonthAnswerLeavesTheCachedCopyToAnswer) {
  const auto zone_database = shell::time_zone_known("Asia/Karachi").has_value();
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool needs_zone_database = false;
  };
  const auto times_of_the_10th = [](json& d) -> json& { return d["days"][9]["times"]; };
  const std::vector<Case> cases = {
      {"no days", [](json& d) { d["days"] = json::array(); }},
      {"only the first fifteen days",
       [](json& d) {
         while (d["days"].size() > 15) d["days"].erase(d["days"].size() - 1);
       }},
      {"the previous month's document",
       [](json& d) { d = testing::month_document("2025-02", "served", "Asia/Karachi"); }},
      {"no city", [](json& d) { d.erase("city"); }},
      {"no method", [](json& d) { d.erase("calc"); }},
      {"an empty zone", [](json& d) { d["city"]["tz"] = ""; }},
      {"a zone no database holds", [](json& d) { d["city"]["tz"] = "Mars/Olympus_Mons"; }, true},
      {"an instant of 2^63",
       [&](json& d) { times_of_the_10th(d)["fajr"] = json::parse("9223372036854775808"); }},
      {"an instant of -2^63",
       [&](json& d) { times_of_the_10th(d)["isha"] = json::parse("-9223372036854775808"); }},
  };
  const std::string saved = testing::month_document("2025-03", "saved", "Asia/Karachi").dump();
  const auto path = month_file(city, "2025-03");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_zone_database && !zone_database) continue;  // every name is taken there
    auto answer = testing::month_document("2025-03", "served", "Asia/Karachi");
    c.change(answer);
    server_.answer("/api/times", {200, answer.dump()});

    seed_copy(path, saved);
    EXPECT_EQ(answered(load_times(PAGE_MAX_AGE, service_env(*app_), city, "2025-03")),
              json::parse(saved));
    EXPECT_EQ(read_text(path), saved);

    std::filesystem::remove(path);
    EXPECT_EQ(answered(load_times(PAGE_MAX_AGE, service_env(*app_), city, "2025-03")), UNEXPECTED);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(WrongShapes, AWrongCityIndexLeavesTheCachedIndexToAnswer) {
  const json saved = json::array(
      {{"Karachi", "Sindh", "/pakistan/karachi/", 24.86, 67.0, "Asia/Karachi", "Pakistan"}});
  const std::vector<std::pair<const char*, std::string>> answers = {
      {"an object of rows", R"({"rows":[]})"},
      {"no rows", "[]"},
      {"rows of numbers", "[[1,2,3,4,5,6,7]]"},
      {"rows one value short",
       R"([["Karachi","Sindh","/pakistan/karachi/",24.86,67.0,"Asia/Karachi"]])"},
      {"a latitude as text",
       R"([["Karachi","Sindh","/pakistan/karachi/","24.86",67.0,"Asia/Karachi","Pakistan"]])"},
      {"a row as an object",
       R"([{"0":"Karachi","1":"Sindh","2":"/p/","3":1,"4":2,"5":"Z","6":"P"}])"},
  };
  const auto path = cache_folder() / "cities-en.json";
  for (const auto& [name, body] : answers) {
    SCOPED_TRACE(name);
    server_.answer("/data/search-en.json", {200, body});
    seed_copy(path, saved.dump());
    EXPECT_EQ(answered(app_->invoke("setup", "city_index", {{"lang", "en"}})), saved);
    EXPECT_EQ(read_text(path), saved.dump());

    std::filesystem::remove(path);
    EXPECT_EQ(answered(app_->invoke("setup", "city_index", {{"lang", "en"}})), UNEXPECTED);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // One usable row among others is an index.
  const std::string mixed = R"([[1],{"a":2},)" + saved[0].dump() + "]";
  server_.answer("/data/search-en.json", {200, mixed});
  EXPECT_EQ(answered(app_->invoke("setup", "city_index", {{"lang", "en"}})), json::parse(mixed));
}

}  // namespace
}  // namespace peloryn
