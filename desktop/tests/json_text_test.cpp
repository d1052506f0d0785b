// Answers that go to a page as JSON text: the quick check passes only text
// that the full reader reads to the same value, and fetch_json_text answers
// what fetch_json answers (as text) against a real server, passing plain
// bodies and cache files on byte for byte.

#include <gtest/gtest.h>

#include <fstream>

#include "peloryn/json_reader.h"
#include "service_client/service_client.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace peloryn {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::TempFolder;
using testing::TestHttpServer;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PlainJsonText, PassesOnlyWhatTheFullReaderReadsAlike) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"([["Tokyo","Tokyo","/japan/tokyo/",35.685,139.7514,"Asia/Tokyo","Japan"]])", true},
      {R"({"v":1,"days":[{"date":"2025-03-01"}],"x":null,"t":true,"f":false})", true},
      {" \t\r\n[ 1 , -0 , 0.5 , 1e3 , -2.5E-3 , 1E+2 ] \n", true},
      {R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")", true},
      {"\"\xc3\xa9\xe0\xa4\x85\xf0\x9f\x98\x80\"", true},  // é, a Devanagari letter, an emoji
      {"\"\xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9\"", true},
      {"18446744073709551616", true},  // beyond 64 bits, read as a double
      {nested(JSON_DEPTH_LIMIT), true},
      {nested(JSON_DEPTH_LIMIT + 1), false},  // deeper: the full reader refuses it too
      {"", false},
      {" ", false},
      {"[1,]", false},
      {"[1 2]", false},
      {"{\"a\" 1}", false},
      {"{\"a\":1,}", false},
      {"{a:1}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[1e]", false},
      {"[-]", false},
      {"[+1]", false},
      {"[NaN]", false},
      {"[1e400]", false},
      {"[-1e400]", false},
      {"[" + std::string(400, '9') + "]", false},  // beyond a double
      {"[tru]", false},
      {"[nul]", false},
      {"[1] [2]", false},
      {"\"\\x41\"", false},
      {"\"\\u12\"", false},
      {"\"\\ud800\"", false},  // a lone high surrogate
      {"\"\\udc00\"", false},  // a lone low surrogate
      {"\"\\ud800\\u0041\"", false},
      {"\"a\tb\"", false},  // a raw control character
      {"\"\xff\"", false},
      {"\"\xc0\xaf\"", false},          // an overlong form
      {"\"\xed\xa0\x80\"", false},      // an encoded surrogate
      {"\"\xf4\x90\x80\x80\"", false},  // above U+10FFFF
      {"\"\xe2\x82\"", false},          // cut short
      {"\"abc", false},
      {"\xef\xbb\xbf[1]", false},  // a byte-order mark, which a page's reader refuses
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(is_plain_json_text(text), plain) << text.substr(0, 40);
    if (plain) {
      EXPECT_TRUE(nlohmann::json::accept(text)) << text.substr(0, 40);
    }
  }
}

class JsonTextFetch : public ::testing::Test {
 protected:
  JsonTextFetch() {
    env_.local_data_dir = temp_.path() / "com.peloryn.desktop";
    env_.base_url = server_.base_url();
    env_.timeout = 5s;
    env_.now = [this] { return now_; };
  }
  std::filesystem::path cache_file() const {
    return *env_.local_data_dir / "cache" / "cities-en.json";
  }

  static constexpr Age MONTH{2592000, 0};
  TempFolder temp_;
  TestHttpServer server_;
  ServiceEnv env_;
  std::chrono::system_clock::time_point now_ =
      std::chrono::sys_days{std::chrono::year{2025} / 3 / 10};
};

TEST_F(JsonTextFetch, APlainBodyGoesToThePageAndTheCacheByteForByte) {
  const std::string body =
      "[[\"Lahore\", \"Punjab\", \"/pakistan/lahore/\", 31.5497, 74.3436],\n"
      " [\"Z\\u00fcrich\", \"Z\xc3\xbcrich\", \"/switzerland/zurich/\", 47.3667, 8.55]]";
  server_.answer("/data/search-en.json", {200, body});
  auto text =
      fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json", CITY_INDEX_LIMIT);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), body);
  EXPECT_EQ(read_text(cache_file()), body);
  // Fresh: from the cache, as it is, with no request.
  text = fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json", CITY_INDEX_LIMIT);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), body);
  EXPECT_EQ(server_.request_count(), 1u);
}

// Every body against both paths, with and without a stale cached copy: the
// same answer (as a value) or the same error text, and the same cache file.
TEST_F(JsonTextFetch, AnswersWhatTheValuePathAnswers) {
  struct Case {
    const char* name;
    testing::ScriptedResponse response;
  };
  const std::vector<Case> cases = {
      {"plain", {200, R"([["a","b",1.5]])"}},
      {"byte-order mark", {200, "\xef\xbb\xbf[[\"a\"]]"}},
      {"deep", {200, "[" + nested(200) + "]"}},
      {"tiny number", {200, "[1e-400]"}},
      {"not JSON", {200, "<html>", "text/html"}},
      {"HTTP error", {503, "down", "text/plain"}},
  };
  const std::string stale = R"([["stale"]])";
  for (const bool with_copy : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (with_copy ? ", with a copy" : ""));
      server_.answer("/data/search-en.json", c.response);
      const auto seed = [&] {
        std::filesystem::remove_all(*env_.local_data_dir);
        if (!with_copy) return;
        std::filesystem::create_directories(cache_file().parent_path());
        std::ofstream(cache_file(), std::ios::binary) << stale;
        std::filesystem::last_write_time(cache_file(),
                                         std::chrono::file_clock::from_sys(now_ - 40 * 24h));
      };
      seed();
      const auto value = fetch_json(MONTH, env_, "/data/search-en.json", "cities-en.json");
      const std::optional<std::string> value_cache = std::filesystem::exists(cache_file())
                                                         ? std::optional(read_text(cache_file()))
                                                         : std::nullopt;
      seed();
      const auto text =
          fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json", CITY_INDEX_LIMIT);
      ASSERT_EQ(text.ok(), value.ok()) << (text ? text.value() : text.error());
      if (value) {
        EXPECT_EQ(nlohmann::json::parse(text.value()), value.value());
      } else {
        EXPECT_EQ(text.error(), value.error());
      }
      const std::optional<std::string> text_cache = std::filesystem::exists(cache_file())
                                                        ? std::optional(read_text(cache_file()))
                                                        : std::nullopt;
      ASSERT_EQ(text_cache.has_value(), value_cache.has_value());
      if (text_cache) {
        EXPECT_EQ(nlohmann::json::parse(*text_cache), nlohmann::json::parse(*value_cache));
      }
    }
  }
}

TEST_F(JsonTextFetch, ACacheFileTheQuickCheckRefusesIsReadByTheFullReader) {
  std::filesystem::create_directories(cache_file().parent_path());
  std::ofstream(cache_file(), std::ios::binary) << "\xef\xbb\xbf[[\"kept\"]]";
  std::filesystem::last_write_time(cache_file(), std::chrono::file_clock::from_sys(now_ - 1h));
  auto text =
      fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json", CITY_INDEX_LIMIT);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), R"([["kept"]])");
  EXPECT_EQ(server_.request_count(), 0u);

  std::ofstream(cache_file(), std::ios::binary | std::ios::trunc) << "[[\"torn";
  server_.answer("/data/search-en.json", {200, R"([["fresh"]])"});
  text = fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json", CITY_INDEX_LIMIT);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), R"([["fresh"]])");
  EXPECT_EQ(server_.request_count(), 1u);
}

// An unchanged cache file is taken from memory; a change of its size or
// its write time is read again. (The file is rewritten behind the memory's
// back with the same size and write time, so that only a reread shows.)
TEST_F(JsonTextFetch, AnUnchangedCacheFileIsNotReadAgain) {
  std::filesystem::create_directories(cache_file().parent_path());
  const auto write = [&](const std::string& text, std::chrono::system_clock::time_point written) {
    std::ofstream(cache_file(), std::ios::binary | std::ios::trunc) << text;
    std::filesystem::last_write_time(cache_file(), std::chrono::file_clock::from_sys(written));
  };
  const auto fetch = [&](CheckedTexts* checked) {
    auto text = fetch_json_text(MONTH, env_, "/data/search-en.json", "cities-en.json",
                                CITY_INDEX_LIMIT, checked);
    EXPECT_TRUE(text) << text.error();
    return text ? text.value() : std::string();
  };
  CheckedTexts checked;
  write(R"([["first"]])", now_ - 2h);
  EXPECT_EQ(fetch(&checked), R"([["first"]])");
  write(R"([["other"]])", now_ - 2h);
  EXPECT_EQ(fetch(&checked), R"([["first"]])");
  EXPECT_EQ(fetch(nullptr), R"([["other"]])");
  write(R"([["other"]])", now_ - 1h);
  EXPECT_EQ(fetch(&checked), R"([["other"]])");
  write(R"([["longer"]])", now_ - 1h);
  EXPECT_EQ(fetch(&checked), R"([["longer"]])");
  // A file that the quick check refuses is kept as the full reader wrote it.
  write("\xef\xbb\xbf[[\"marked\"]]", now_ - 1h);
  EXPECT_EQ(fetch(&checked), R"([["marked"]])");
  EXPECT_EQ(fetch(&checked), R"([["marked"]])");
  EXPECT_EQ(server_.request_count(), 0u);
  // A stale file is still refreshed from the service.
  write(R"([["first"]])", now_ - 40 * 24h);
  server_.answer("/data/search-en.json", {200, R"([["fresh"]])"});
  EXPECT_EQ(fetch(&checked), R"([["fresh"]])");
  EXPECT_EQ(server_.request_count(), 1u);
}

}  // namespace
}  // namespace peloryn
