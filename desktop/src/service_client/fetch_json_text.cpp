// fetch_json for answers that go to a page as text: a plain body or cache
// file is passed on as it is (the page reads it once); whatever the quick
// check does not pass is read by fetch_json's own readers, so that every
// answer and error stays theirs.

#include "peloryn/json_reader.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

struct CacheRead {
  std::string text;
  Age age;
};

// The cache file as text, or its text as the full reader reads it; none
// when it holds no JSON.
std::optional<CacheRead> read_file(const std::filesystem::path& path,
                                   std::chrono::system_clock::time_point now,
                                   std::size_t max_bytes) {
  auto cached = read_cache_text(path, now, max_bytes);
  if (!cached) {
    return std::nullopt;
  }
  if (is_plain_json_text(cached->first)) {
    return CacheRead{std::move(cached->first), cached->second};
  }
  const auto read = read_json(cached->first);
  if (!read) {
    return std::nullopt;
  }
  return CacheRead{json_text(read.value()), cached->second};
}

// The same, from `checked` while the file is unchanged; what is read is
// kept there when the file stayed the same while it was read.
std::optional<CacheRead> read_cache(const std::filesystem::path& path,
                                    std::chrono::system_clock::time_point now,
                                    std::size_t max_bytes, CheckedTexts* checked) {
  const auto before = checked != nullptr ? CheckedTexts::key_of(path) : std::nullopt;
  if (!before) {
    return read_file(path, now, max_bytes);
  }
  if (auto text = checked->find(path, *before)) {
    return CacheRead{std::move(*text), cache_age(before->written, now)};
  }
  auto read = read_file(path, now, max_bytes);
  if (read && CheckedTexts::key_of(path) == before) {
    checked->keep(path, *before, read->text);
  }
  return read;
}

}  // namespace

Result<std::string> fetch_json_text(Age max_age, const ServiceEnv& env, std::string_view path,
                                    std::string_view cache_name, std::size_t max_bytes,
                                    CheckedTexts* checked) {
  std::optional<std::filesystem::path> cache_path;
  if (const auto dir = cache_dir(env)) {
    cache_path = *dir / std::string(cache_name);
  }
  std::optional<std::string> kept;
  if (cache_path) {
    if (auto cached = read_cache(*cache_path, env.now(), max_bytes, checked)) {
      if (cached->age < max_age) {
        return std::move(cached->text);
      }
      kept = std::move(cached->text);
    }
  }
  auto body = fetch_service_body(env, path, max_bytes);
  if (body && is_plain_json_text(body.value())) {
    if (cache_path) {
      write_cache_text(*cache_path, body.value());
    }
    return body;
  }
  auto fetched =
      body ? parse_service_body(body.value()) : Result<nlohmann::json>(Error{body.error()});
  if (!fetched) {
    if (kept) {
      return std::move(*kept);
    }
    return Error{fetched.error()};
  }
  if (cache_path) {
    write_cache_file(*cache_path, fetched.value());
  }
  return json_text(fetched.value());
}

}  // namespace peloryn
