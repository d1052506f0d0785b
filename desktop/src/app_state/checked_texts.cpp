#include "app_state/checked_texts.h"

#include <system_error>

namespace peloryn {

std::optional<CheckedTexts::Key> CheckedTexts::key_of(const std::filesystem::path& path) {
  std::error_code error;
  // Any error yields no key, so the caller has nothing cached to match.
  const auto size = std::filesystem::file_size(path, error);  // fails on a folder
  if (error) return std::nullopt;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return Key{size, written};
}

std::optional<std::string> CheckedTexts::find(const std::filesystem::path& path,
                                              const Key& key) const {
  const std::lock_guard lock(mutex_);
  const auto it = texts_.find(path);
  // A size or write time that differs means the file changed after it was kept; the text is copied
  // out under the lock.
  if (it == texts_.end() || !(it->second.first == key)) return std::nullopt;
  return it->second.second;
}

void CheckedTexts::keep(const std::filesystem::path& path, const Key& key, std::string text) {
  const std::lock_guard lock(mutex_);
  // Replaces any older entry, keeping one per path.
  texts_.insert_or_assign(path, std::pair{key, std::move(text)});
}

}  // namespace peloryn
