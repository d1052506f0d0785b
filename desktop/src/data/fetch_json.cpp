/*
 * Fetches a service document as JSON, with an optional file cache in front. A cached copy younger
 * than the maximum age answers without the network. An older one is kept as the fallback if the
 * fetch fails, and a fresh result overwrites the cache file. fetch_service_body,
 * parse_service_body and fetch_service_json form the path from the GET to the parsed value, each
 * answering the first error it meets.
 */
#include "data/data.h"

namespace peloryn {

Result<std::string> fetch_service_body(const ServiceEnv& env, std::string_view path) {
  auto client = http_client(env.timeout);
  if (!client) {
    return Error{client.error()};
  }
  auto response = client.value().get(env.base_url + std::string(path));
  if (!response) {
    return Error{response.error()};
  }
  const long status = response.value().status;
  // Any status outside 200–299 becomes an error, whatever body came with it.
  if (status < 200 || status > 299) {
    return Error{http_status_error(status)};
  }
  return std::move(response.value().body);
}

Result<nlohmann::json> parse_service_body(const std::string& body) {
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& error) {
    return Error{std::string("error decoding response body: ") + error.what()};
  }
}

Result<nlohmann::json> fetch_service_json(const ServiceEnv& env, std::string_view path) {
  auto body = fetch_service_body(env, path);
  if (!body) {
    return Error{body.error()};
  }
  return parse_service_body(body.value());
}

Result<nlohmann::json> fetch_json(Age max_age, const ServiceEnv& env, std::string_view path,
                                  std::optional<std::string_view> cache_name) {
  std::optional<std::filesystem::path> cache_path;
  if (cache_name) {
    // When the cache folder cannot be made, the call goes on uncached rather than failing.
    if (const auto dir = cache_dir(env)) {
      cache_path = *dir / std::string(*cache_name);
    }
  }
  std::optional<nlohmann::json> kept;
  if (cache_path) {
    if (auto cached = read_cache_file(*cache_path, env.now())) {
      // The age is compared strictly, so with a zero maximum age no cached copy is ever fresh
      // enough.
      if (cached->second < max_age) {
        return std::move(cached->first);
      }
      kept = std::move(cached->first);
    }
  }
  auto fetched = fetch_service_json(env, path);
  if (!fetched) {
    if (kept) {
      return std::move(*kept);
    }
    return Error{fetched.error()};
  }
  if (cache_path) {
    write_cache_file(*cache_path, fetched.value());
  }
  return fetched;
}

}  // namespace peloryn
