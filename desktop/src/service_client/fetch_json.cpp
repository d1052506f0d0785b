/*
 * Fetches a service path over HTTP and decodes the answer as JSON, optionally through a cache
 * file. fetch_service_body makes a client with the env's timeout, GETs base_url plus path with a
 * byte bound, and turns any status outside 2xx into an error. parse_service_body decodes the body
 * with read_json and prefixes decode errors. fetch_service_json chains the two, and fetch_json
 * hands that chain to cached_fetch together with a cache reader and write_cache_file.
 */
#include "peloryn/json_reader.h"
#include "service_client/cached_fetch.h"
#include "service_client/service_client.h"

namespace peloryn {

Result<std::string> fetch_service_body(const ServiceEnv& env, std::string_view path,
                                       std::size_t max_bytes) {
  auto client = http_client(env.timeout);
  if (!client) {
    return Error{client.error()};
  }
  auto response = client.value().get(env.base_url + std::string(path), max_bytes);
  if (!response) {
    return Error{response.error()};
  }
  const long status = response.value().status;
  // Only 2xx counts as success, so a 304 or 404 becomes http_status_error's text and the body is
  // dropped.
  if (status < 200 || status > 299) {
    return Error{http_status_error(status)};
  }
  return std::move(response.value().body);
}

Result<nlohmann::json> parse_service_body(const std::string& body) {
  auto value = read_json(body);
  if (!value) {
    return Error{"error decoding response body: " + value.error()};
  }
  return value;
}

Result<nlohmann::json> fetch_service_json(const ServiceEnv& env, std::string_view path,
                                          std::size_t max_bytes) {
  auto body = fetch_service_body(env, path, max_bytes);
  if (!body) {
    return Error{body.error()};
  }
  return parse_service_body(body.value());
}

Result<nlohmann::json> fetch_json(Age max_age, const ServiceEnv& env, std::string_view path,
                                  std::optional<std::string_view> cache_name,
                                  std::size_t max_bytes) {
  // cache_path stays empty unless there is both a cache name and a cache folder.
  std::optional<std::filesystem::path> cache_path;
  if (cache_name) {
    if (const auto dir = cache_dir(env)) {
      cache_path = *dir / std::string(*cache_name);
    }
  }
  return cached_fetch<nlohmann::json>(
      max_age, cache_path,
      [&](const std::filesystem::path& file) {
        // The cache file's age is measured against env.now(), and the file is held to the same
        // max_bytes bound as a network body.
        return read_cache_file(file, env.now(), max_bytes);
      },
      [&] { return fetch_service_json(env, path, max_bytes); }, write_cache_file);
}

}  // namespace peloryn
