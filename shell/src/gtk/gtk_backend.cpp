/*
 * Builds the GTK application. When the single-instance registration is present, it first claims
 * the instance and exits with 0 if an earlier process takes over this launch. Only then does it
 * open the display and hand the guard, possibly empty, to the new app.
 */
#include "gtk_backend.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include "gtk_app.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/single_instance.h"
#include "process.h"
#include "single_instance.h"

namespace peloryn::shell {

namespace gtk {

Result<std::unique_ptr<App>> GtkBackend::build(Registrations registrations, AppContext context) {
  // The guard acts before anything else starts, a display included.
  std::unique_ptr<SingleInstance> guard;
  if (is_registered(registrations, registration::SINGLE_INSTANCE)) {
    const std::vector<std::string> args = own_command_line();
    const std::string cwd = working_directory();
    auto outcome = claim_instance(
        [&] { return SingleInstance::acquire(context.identifier, args, cwd, guard); });
    if (!outcome) return Error{outcome.error()};
    // The earlier instance has received this command line and directory, so this process has
    // nothing left to do.
    if (outcome.value() == InstanceClaim::handed_over) std::exit(0);
  }
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  auto app = std::make_unique<GtkApp>(std::move(registrations), std::move(context));
  app->keep_single_instance(std::move(guard));
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace gtk
}  // namespace peloryn::shell
