/*
 * Builds a fatal hook that appends one line per fatal error to crash.log and then hands the same
 * info to the hook it replaced. A record reads "[seconds] product version: description", with the
 * seconds taken from an injected clock so that tests can fix the time; the three-argument overload
 * uses the system clock. When the folder can't be made or the file can't be opened, the record is
 * dropped silently and the previous hook still runs.
 */
#include "app/crash_log.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "config/app_config.h"

namespace peloryn {

namespace {

// Clamps at 0, so a clock set before 1970 writes "[0]" instead of a negative stamp.
long long unix_seconds(std::chrono::system_clock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return std::max<long long>(seconds, 0);
}

void append_record(const std::filesystem::path& log_dir, const std::string& version,
                   const shell::FatalInfo& info, std::chrono::system_clock::time_point now) {
  // The error_code overload keeps a failing create_directories from throwing inside the fatal
  // path.
  std::error_code ignored;
  std::filesystem::create_directories(log_dir, ignored);
  // Append mode keeps the records of earlier crashes.
  std::ofstream file(log_dir / "crash.log", std::ios::binary | std::ios::app);
  if (!file) return;
  const std::string record = "[" + std::to_string(unix_seconds(now)) + "] " +
                             std::string(PRODUCT_NAME) + " " + version + ": " + info.description() +
                             "\n";
  file.write(record.data(), static_cast<std::streamsize>(record.size()));
}

}  // namespace

shell::FatalHook crash_log_hook(std::filesystem::path log_dir, std::string version,
                                shell::FatalHook previous) {
  return crash_log_hook(std::move(log_dir), std::move(version), std::move(previous),
                        [] { return std::chrono::system_clock::now(); });
}

shell::FatalHook crash_log_hook(std::filesystem::path log_dir, std::string version,
                                shell::FatalHook previous,
                                std::function<std::chrono::system_clock::time_point()> now) {
  return [log_dir = std::move(log_dir), version = std::move(version),
          previous = std::move(previous), now = std::move(now)](const shell::FatalInfo& info) {
    // The record is written before chaining, and an empty previous hook is skipped.
    append_record(log_dir, version, info, now());
    if (previous) previous(info);
  };
}

}  // namespace peloryn
