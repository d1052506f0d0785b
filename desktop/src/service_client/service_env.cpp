#include "peloryn/shell/app.h"
#include "service_client/service_client.h"

namespace peloryn {

ServiceEnv service_env(const shell::App& app) {
  // A ServiceEnv put into the managed state (a test's server and clock)
  // stands in for the built-in one; the folder always follows the app.
  const auto managed = app.state<ServiceEnv>();
  ServiceEnv env = managed ? *managed : ServiceEnv{};
  env.local_data_dir = app.paths().local_data_dir;
  return env;
}

}  // namespace peloryn
