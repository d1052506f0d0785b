#pragma once
// The cache files that were read and checked for pages, by path, each with
// the size and write time it had then: while a file keeps both, a repeated
// call neither reads nor checks it again. A file has one entry, replaced
// when the file changes (a city index is under 1 MB per language).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace peloryn {

class CheckedTexts {
 public:
  struct Key {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    friend bool operator==(const Key&, const Key&) = default;
  };

  // The file's size and write time; none when it can't be read.
  static std::optional<Key> key_of(const std::filesystem::path& path);

  // Any thread.
  std::optional<std::string> find(const std::filesystem::path& path, const Key& key) const;
  void keep(const std::filesystem::path& path, const Key& key, std::string text);

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, std::pair<Key, std::string>> texts_;
};

}  // namespace peloryn
