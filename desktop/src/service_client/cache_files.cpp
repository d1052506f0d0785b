/*
 * Locates, reads and writes cached service documents. cache_dir places the cache under the local
 * data folder, and times_cache_path names files from cache_key and the month. Reads pair the
 * parsed content with its age, measured from the file's last write time. Writes go through
 * write_then_replace, so a reader sees either the old file or the new one. Every failure on the
 * read side answers none, and a failed write is ignored.
 */
#include <fstream>
#include <system_error>

#include "file_replace/write_then_replace.h"
#include "peloryn/json_reader.h"
#include "peloryn/shell/platform.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

Age age_between(std::chrono::system_clock::time_point written,
                std::chrono::system_clock::time_point now) {
  // A file whose write time lies ahead of now, as clock skew can cause, counts as zero age.
  if (written >= now) {
    return {};
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - written);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // The age splits into whole seconds and the leftover nanoseconds. For example, an elapsed 90.25
  // s gives {90, 250000000}.
  return {static_cast<std::uint64_t>(seconds.count()),
          static_cast<std::uint32_t>((elapsed - seconds).count())};
}

}  // namespace

std::optional<std::filesystem::path> cache_dir(const ServiceEnv& env) {
  if (!env.local_data_dir) {
    return std::nullopt;
  }
  auto dir = *env.local_data_dir / "cache";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // If the folder cannot be created, or the path is not a directory, the answer is none, so no
  // cache is used.
  if (error || !std::filesystem::is_directory(dir, error)) {
    return std::nullopt;
  }
  return dir;
}

std::optional<std::string> cache_key(const Settings& settings) {
  if (!settings.city) {
    return std::nullopt;
  }
  std::string slug = settings.city->slug;
  for (char& c : slug) {
    // Slashes become '~' so a slug can never add folder levels to the file name; for example,
    // "a/b" becomes "a~b".
    if (c == '/' || c == '\\') {
      c = '~';
    }
  }
  // An unset method or asr is written as "default". apply_settings compares this key before and
  // after a change, so a change to any of these fields triggers a refresh.
  return slug + "_" + settings.school + "_" + settings.method.value_or("default") + "_" +
         settings.asr.value_or("default") + "_" + settings.lang;
}

std::optional<std::filesystem::path> times_cache_path(const ServiceEnv& env,
                                                      const Settings& settings,
                                                      std::string_view month) {
  const auto key = cache_key(settings);
  if (!key) {
    return std::nullopt;
  }
  const auto dir = cache_dir(env);
  if (!dir) {
    return std::nullopt;
  }
  // The file name is built as "times_" + key + "_" + month + ".json".
  return *dir / ("times_" + *key + "_" + std::string(month) + ".json");
}

std::optional<std::pair<nlohmann::json, Age>> read_cache_file(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now,
    std::size_t max_bytes) {
  // Text that is missing, over max_bytes or unreadable, or that fails to parse, answers none.
  auto text = read_cache_text(path, now, max_bytes);
  if (!text) {
    return std::nullopt;
  }
  auto value = read_json(text->first);
  if (!value) {
    return std::nullopt;
  }
  return std::pair{std::move(value).value(), text->second};
}

Age cache_age(std::filesystem::file_time_type written, std::chrono::system_clock::time_point now) {
  // The file clock's time is converted to the system clock before it is compared with `now`.
  return age_between(std::chrono::file_clock::to_sys(written), now);
}

std::optional<std::pair<std::string, Age>> read_cache_text(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now,
    std::size_t max_bytes) {
  std::error_code error;
  // A missing file fails here, before any content is read.
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) {
    return std::nullopt;
  }
  auto text = shell::read_file(path, max_bytes);
  if (!text) {
    return std::nullopt;
  }
  return std::pair{std::move(*text), cache_age(written, now)};
}

void write_cache_file(const std::filesystem::path& path, const nlohmann::json& value) {
  write_cache_text(path, json_text(value));
}

void write_cache_text(const std::filesystem::path& path, std::string_view text) {
  // A cache file that could not be written is fetched again next time.
  (void)write_then_replace(path, text);
}

}  // namespace peloryn
