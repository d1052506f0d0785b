// fetch_json for answers that go to a page as text: a plain body or cache
// file is passed on as it is (the page reads it once); whatever the quick
// check does not pass is read by fetch_json's own readers, so that every
// answer and error stays theirs.

#include "peloryn/json_reader.h"
#include "service_client/cached_fetch.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

// The text and its age.
using CacheRead = std::pair<std::string, Age>;

bool has_shape(TextShape shape, std::string_view text) { return shape == nullptr || shape(text); }

// The cache file as text, or its text as the full reader reads it; none
// when it holds no JSON or not the shape asked for.
std::optional<CacheRead> read_file(const std::filesystem::path& path,
                                   std::chrono::system_clock::time_point now, std::size_t max_bytes,
                                   TextShape shape) {
  auto cached = read_cache_text(path, now, max_bytes);
  if (!cached) {
    return std::nullopt;
  }
  if (!is_plain_json_text(cached->first)) {
    const auto read = read_json(cached->first);
    if (!read) {
      return std::nullopt;
    }
    cached->first = json_text(read.value());
  }
  if (!has_shape(shape, cached->first)) {
    return std::nullopt;
  }
  return cached;
}

// The same, from `checked` while the file is unchanged; what is read is
// kept there when the file stayed the same while it was read.
std::optional<CacheRead> read_cache(const std::filesystem::path& path,
                                    std::chrono::system_clock::time_point now,
                                    std::size_t max_bytes, CheckedTexts* checked, TextShape shape) {
  const auto before = checked != nullptr ? CheckedTexts::key_of(path) : std::nullopt;
  if (!before) {
    return read_file(path, now, max_bytes, shape);
  }
  if (auto text = checked->find(path, *before)) {
    return CacheRead{std::move(*text), cache_age(before->written, now)};
  }
  auto read = read_file(path, now, max_bytes, shape);
  if (read && CheckedTexts::key_of(path) == before) {
    checked->keep(path, *before, read->first);
  }
  return read;
}

// The body as it is when the quick check passes it, else as fetch_json
// reads it, written out once.
Result<std::string> fetch_text(const ServiceEnv& env, std::string_view path, std::size_t max_bytes,
                               TextShape shape) {
  auto body = fetch_service_body(env, path, max_bytes);
  if (!body) {
    return body;
  }
  if (!is_plain_json_text(body.value())) {
    auto value = parse_service_body(body.value());
    if (!value) {
      return Error{value.error()};
    }
    body.value() = json_text(value.value());
  }
  if (!has_shape(shape, body.value())) {
    return Error{"unexpected response"};
  }
  return body;
}

}  // namespace

Result<std::string> fetch_json_text(Age max_age, const ServiceEnv& env, std::string_view path,
                                    std::string_view cache_name, std::size_t max_bytes,
                                    CheckedTexts* checked, TextShape shape) {
  std::optional<std::filesystem::path> cache_path;
  if (const auto dir = cache_dir(env)) {
    cache_path = *dir / std::string(cache_name);
  }
  return cached_fetch<std::string>(
      max_age, cache_path,
      [&](const std::filesystem::path& file) {
        return read_cache(file, env.now(), max_bytes, checked, shape);
      },
      [&] { return fetch_text(env, path, max_bytes, shape); }, write_cache_text);
}

}  // namespace peloryn
