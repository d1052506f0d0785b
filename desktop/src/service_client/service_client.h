#pragma once
// The client of the prayer-time service and its per-user month cache.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "app_state/checked_texts.h"
#include "peloryn/result.h"
#include "peloryn/shell/types.h"
#include "settings_model/settings_model.h"

namespace peloryn::shell {
class App;
}

namespace peloryn {

// What the client needs from its surroundings; tests pin each of them.
struct ServiceEnv {
  std::optional<std::filesystem::path> local_data_dir;  // the identifier's local folder
  std::string base_url{BASE_URL};
  std::chrono::milliseconds timeout{20000};
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
};
ServiceEnv service_env(const shell::App& app);

// An age or a maximum age: whole seconds plus nanoseconds.
struct Age {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  friend auto operator<=>(const Age&, const Age&) = default;
};

std::string month_string(std::int32_t offset, std::chrono::system_clock::time_point now);
std::string month_string(std::int32_t offset);  // now from the system clock

std::optional<std::filesystem::path> cache_dir(const ServiceEnv& env);
std::optional<std::string> cache_key(const Settings& settings);
std::optional<std::filesystem::path> times_cache_path(const ServiceEnv& env,
                                                      const Settings& settings,
                                                      std::string_view month);
// The largest answer of each kind that the client takes, and the largest
// cache file of that kind that it reads: far above any real document, low
// enough that a broken or hostile service can't fill the memory or keep a
// core busy. A longer transfer is stopped there and counts as failed; a
// longer file counts as absent.
//   month document: a real one is under 10 KB, the bound 4 MiB;
//   city index: a real one is under 1 MB, the bound 32 MiB;
//   anything else (the position, the update manifest): well under 1 KB,
//   the bound 1 MiB.
inline constexpr std::size_t MONTH_DOCUMENT_LIMIT = std::size_t{4} << 20;
inline constexpr std::size_t CITY_INDEX_LIMIT = std::size_t{32} << 20;
inline constexpr std::size_t SMALL_ANSWER_LIMIT = std::size_t{1} << 20;

std::optional<std::pair<nlohmann::json, Age>> read_cache_file(
    const std::filesystem::path& path,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
    std::size_t max_bytes = MONTH_DOCUMENT_LIMIT);

// The cache file is replaced whole: a temporary file beside it is written,
// then renamed over it, so that a reader never meets a partly written
// document. Failures are dropped, as every cache write's are.
void write_cache_file(const std::filesystem::path& path, const nlohmann::json& value);
void write_cache_text(const std::filesystem::path& path, std::string_view text);
// A cache file's text and age, not read as JSON; none when it can't be read.
// The age of a file written at `written`.
Age cache_age(std::filesystem::file_time_type written, std::chrono::system_clock::time_point now);
std::optional<std::pair<std::string, Age>> read_cache_text(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now,
    std::size_t max_bytes);

// Text that every JSON reader of the program and its pages reads alike,
// checked without building a value; anything else takes the full reader.
bool is_plain_json_text(std::string_view text);

// "YYYY-MM" with a month from 01 to 12.
bool is_month_text(std::string_view month);

// The month document of `month` ("YYYY-MM"): an object with the integer
// `v` 1, a `month` (when present) of that month, a `city` with a text
// `name` and a `tz` that the system's zone database holds (any name where
// it has none), a `calc` with a text `methodLabel`, and `days` holding
// every day of the month in order: its date, the six instants as integers
// about that date, and an `asrAlt` that is absent, null, 0 or such an
// instant too.
bool is_month_document(const nlohmann::json& document, std::string_view month);

// An instant of a month document: an integer JSON number that fits 64
// signed bits; none for anything else (fractions and exponents included,
// which the parser keeps as floats).
std::optional<std::int64_t> instant_seconds(const nlohmann::json& value);

// A city index as the settings page reads it: a list holding at least one
// row of name, region and path (texts), latitude and longitude (numbers),
// time zone and country (texts). Checked on JSON text that every reader
// here reads alike (is_plain_json_text).
bool is_city_index_text(std::string_view text);

// The standard reason phrase of an HTTP status code; empty when it has none.
std::string_view reason_phrase(long status);
// "HTTP 404 Not Found"; "<unknown status code>" stands for a missing phrase.
std::string http_status_error(long status);

struct HttpResponse {
  long status = 0;
  std::string body;
};

// One client per fetch; it owns its connection and drops it with itself.
class HttpClient {
 public:
  // A GET of the address, awaited; the client's error text when the
  // address is unusable, the request fails or passes its deadline, or the
  // body grows beyond `max_bytes` (the transfer stops there).
  Result<HttpResponse> get(std::string_view address, std::size_t max_bytes);

 private:
  struct EasyHandleDeleter {
    void operator()(void* handle) const;
  };
  friend Result<HttpClient> http_client(std::chrono::milliseconds timeout);
  explicit HttpClient(void* handle) : handle_(handle) {}
  std::unique_ptr<void, EasyHandleDeleter> handle_;
};
// A new client with the program's User-Agent and one deadline on the whole
// request; the client's error text when it can't be built.
Result<HttpClient> http_client(std::chrono::milliseconds timeout);

// A GET of env.base_url + path with the status rule, a body of at most
// `max_bytes`, parsed as JSON by the shared reader; shared by load_times
// and fetch_json.
Result<nlohmann::json> fetch_service_json(const ServiceEnv& env, std::string_view path,
                                          std::size_t max_bytes);
// Its two halves: the body of the GET, and the body read as JSON.
Result<std::string> fetch_service_body(const ServiceEnv& env, std::string_view path,
                                       std::size_t max_bytes);
Result<nlohmann::json> parse_service_body(const std::string& body);

// Blocking; the task runtime runs them.
Result<nlohmann::json> load_times(Age max_age, const ServiceEnv& env, const Settings& settings,
                                  std::string_view month);
// The cached month document of the settings and `month`, whatever its age,
// and its age; none when there is none that is_month_document takes.
std::optional<std::pair<nlohmann::json, Age>> read_saved_times(const ServiceEnv& env,
                                                               const Settings& settings,
                                                               std::string_view month);
// `max_bytes` bounds the answer and the cache file alike.
Result<nlohmann::json> fetch_json(Age max_age, const ServiceEnv& env, std::string_view path,
                                  std::optional<std::string_view> cache_name,
                                  std::size_t max_bytes = SMALL_ANSWER_LIMIT);
// fetch_json's answer as JSON text: a plain body or cache file goes as it
// is, never read into a value; anything else takes fetch_json's readers.
// With `checked`, a cache file that is unchanged since it was last read
// there is taken from it. With `shape`, an answer whose text it refuses
// fails as "unexpected response" and a cache file it refuses counts as
// absent, so that a wrong answer never replaces a good copy.
using TextShape = bool (*)(std::string_view text);
Result<std::string> fetch_json_text(Age max_age, const ServiceEnv& env, std::string_view path,
                                    std::string_view cache_name, std::size_t max_bytes,
                                    CheckedTexts* checked = nullptr, TextShape shape = nullptr);

}  // namespace peloryn
