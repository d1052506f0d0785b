#pragma once
// The client of the prayer-time service and its per-user month cache.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"
#include "settings_model/settings_model.h"

namespace peloryn::shell {
class App;
}

namespace peloryn {

// The service's scheme and host, fixed at build time (PELORYN_BASE_URL).
extern const std::string_view BASE_URL;

// What the client needs from its surroundings; tests pin each of them.
struct ServiceEnv {
  std::optional<std::filesystem::path> local_data_dir;  // the identifier's local folder
  std::string base_url{BASE_URL};
  std::chrono::milliseconds timeout{20000};
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
};
ServiceEnv service_env(const shell::App& app);

// An age or a maximum age: whole seconds plus nanoseconds.
struct Age {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  friend auto operator<=>(const Age&, const Age&) = default;
};

std::string month_string(std::int32_t offset, std::chrono::system_clock::time_point now);
std::string month_string(std::int32_t offset);  // now from the system clock

std::optional<std::filesystem::path> cache_dir(const ServiceEnv& env);
std::optional<std::string> cache_key(const Settings& settings);
std::optional<std::filesystem::path> times_cache_path(const ServiceEnv& env,
                                                      const Settings& settings,
                                                      std::string_view month);
std::optional<std::pair<nlohmann::json, Age>> read_cache_file(
    const std::filesystem::path& path,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Blocking; the task runtime runs them.
Result<nlohmann::json> load_times(Age max_age, const ServiceEnv& env, const Settings& settings,
                                  std::string_view month);
Result<nlohmann::json> fetch_json(Age max_age, const ServiceEnv& env, std::string_view path,
                                  std::optional<std::string_view> cache_name);

}  // namespace peloryn
