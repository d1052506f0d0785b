#include "gtk_backend.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include "gtk_app.h"
#include "peloryn/shell/backend_support.h"
#include "process.h"
#include "single_instance.h"

namespace peloryn::shell {

namespace gtk {

Result<std::unique_ptr<App>> GtkBackend::build(Registrations registrations, AppContext context) {
  // The guard acts before anything else starts, a display included.
  std::unique_ptr<SingleInstance> guard;
  if (is_registered(registrations, registration::SINGLE_INSTANCE)) {
    auto outcome = SingleInstance::acquire(context.identifier, own_command_line(),
                                           working_directory(), nullptr, guard);
    if (!outcome) return Error{outcome.error()};
    if (outcome.value() == SingleInstance::Outcome::handed_over) std::exit(0);
  }
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  auto app = std::make_unique<GtkApp>(std::move(registrations), std::move(context));
  app->keep_single_instance(std::move(guard));
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace gtk
}  // namespace peloryn::shell
