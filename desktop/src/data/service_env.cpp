#include <system_error>

#include "data/data.h"
#include "peloryn/shell/app.h"

namespace peloryn {

ServiceEnv service_env(const shell::App& app) {
  // A ServiceEnv put into the managed state (a test's server and clock)
  // stands in for the built-in one; the folder always follows the app.
  const auto managed = app.state<ServiceEnv>();
  ServiceEnv env = managed ? *managed : ServiceEnv{};
  env.local_data_dir = app.paths().local_data_dir;
  return env;
}

std::optional<std::filesystem::path> cache_dir(const ServiceEnv& env) {
  if (!env.local_data_dir) {
    return std::nullopt;
  }
  auto dir = *env.local_data_dir / "cache";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir, error)) {
    return std::nullopt;
  }
  return dir;
}

}  // namespace peloryn
