// Keeps the month files of the current settings fresh and tidies the cache.

#include "service_client/refresh.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app_state/app_state.h"
#include "app_state/events.h"
#include "peloryn/shell/app.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

constexpr Age CURRENT_MONTHS_MAX_AGE{21600, 0};
constexpr Age PREVIOUS_MONTH_MAX_AGE{86400, 0};
constexpr std::int32_t OLDEST_KEPT_OFFSET = -2;
constexpr std::chrono::seconds LOOP_PAUSE{21600};
// A cache write takes milliseconds; a temporary file this old was left by
// a write that never finished (the program ended in between).
constexpr std::chrono::minutes ABANDONED_WRITE_AGE{10};

bool is_first_of_month(std::chrono::system_clock::time_point now) {
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
  return today.day() == std::chrono::day{1};
}

// The text after the last "_" once every trailing ".json" is gone.
std::string_view month_part(std::string_view name) {
  constexpr std::string_view suffix = ".json";
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  const auto underscore = name.rfind('_');
  return underscore == std::string_view::npos ? name : name.substr(underscore + 1);
}

bool should_delete(std::string_view name, std::string_view key, std::string_view cutoff) {
  if (!name.starts_with("times_")) return false;
  // string_view compares byte by byte, a prefix sorting first.
  return name.find(key) == std::string_view::npos || month_part(name) < cutoff;
}

// The temporary files of write_cache_file: "." + the file's name + a
// writer's tag + ".tmp".
bool is_abandoned_write(const std::filesystem::path& path,
                        std::chrono::system_clock::time_point now) {
  const std::string name = path.filename().string();
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  return std::chrono::file_clock::to_sys(written) + ABANDONED_WRITE_AGE <= now;
}

void prune_cache(const std::filesystem::path& dir, std::string_view key, std::string_view cutoff,
                 std::chrono::system_clock::time_point now) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return;
    const std::filesystem::path path = entries->path();
    if (should_delete(path.filename().string(), key, cutoff) || is_abandoned_write(path, now)) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
}

void notify_widget(shell::App& app) { (void)emit_to_widget(app, "times-updated"); }

// Every pass asks the service, so it runs on the blocking workers; the
// pause's timer only hands the next pass over to them.
void loop_pass(shell::App& app) {
  const Settings settings = managed_app_state(app)->clone_settings();
  if (settings.city && refresh_times(app, settings)) notify_widget(app);
  app.tasks().spawn_after(LOOP_PAUSE,
                          [&app] { app.tasks().spawn_blocking([&app] { loop_pass(app); }); });
}

}  // namespace

bool refresh_times(shell::App& app, const Settings& settings) {
  const ServiceEnv env = service_env(app);
  const auto now = env.now();
  bool both = true;
  for (const std::int32_t offset : {0, 1}) {
    if (!load_times(CURRENT_MONTHS_MAX_AGE, env, settings, month_string(offset, now))) {
      both = false;
    }
  }
  if (is_first_of_month(now)) {
    (void)load_times(PREVIOUS_MONTH_MAX_AGE, env, settings, month_string(-1, now));
  }
  const auto dir = cache_dir(env);
  const auto key = cache_key(settings);
  if (dir && key) prune_cache(*dir, *key, month_string(OLDEST_KEPT_OFFSET, now), now);
  return both;
}

void refresh_after_change(shell::App& app, Settings settings) {
  app.tasks().spawn_blocking([&app, settings = std::move(settings)] {
    if (refresh_times(app, settings)) notify_widget(app);
  });
}

void times_refresh_loop(shell::App& app) {
  app.tasks().spawn_blocking([&app] { loop_pass(app); });
}

void refresh_month_behind(shell::App& app, Settings settings, std::string month, Age max_age) {
  app.tasks().spawn_blocking(
      [&app, settings = std::move(settings), month = std::move(month), max_age] {
        const ServiceEnv env = service_env(app);
        (void)load_times(Age{}, env, settings, month);
        // A copy that could not be kept would have the widget's reload ask
        // again at once, and again: only a kept one is worth the reload.
        const auto saved = read_saved_times(env, settings, month);
        if (saved && saved->second < max_age) notify_widget(app);
      });
}

}  // namespace peloryn
