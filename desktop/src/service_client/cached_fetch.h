#pragma once
// The cache rule of the service's documents, for values and for text alike:
// a cached copy younger than the bound answers at once; otherwise the
// service is asked and its answer is kept, and when that fails the older
// copy still answers, so that the widget keeps working offline.

#include <filesystem>
#include <optional>
#include <utility>

#include "peloryn/result.h"
#include "service_client/service_client.h"

namespace peloryn {

// `read_cached(path)` gives an optional pair of the cached copy and its age,
// `fetch()` a Result of the fresh copy, `write(path, copy)` keeps it.
template <class Copy, class ReadCached, class Fetch, class Write>
Result<Copy> cached_fetch(Age max_age, const std::optional<std::filesystem::path>& cache_path,
                          ReadCached read_cached, Fetch fetch, Write write) {
  std::optional<Copy> kept;
  if (cache_path) {
    if (auto cached = read_cached(*cache_path)) {
      if (cached->second < max_age) {
        return std::move(cached->first);
      }
      kept = std::move(cached->first);
    }
  }
  Result<Copy> fetched = fetch();
  if (!fetched) {
    if (kept) {
      return std::move(*kept);
    }
    return Error{fetched.error()};
  }
  if (cache_path) {
    write(*cache_path, fetched.value());
  }
  return fetched;
}

}  // namespace peloryn
