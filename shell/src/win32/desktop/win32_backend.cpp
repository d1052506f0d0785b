/*
 * Builds the Windows App in a fixed order: DPI awareness, then the single-instance claim, then the
 * window icon and the web content host, then the Win32App that receives the registrations,
 * context, host and guard. A launch that hands over its command line exits before any icon or host
 * is made.
 */
#include "desktop/win32_backend.h"

#include <cstdlib>

#include "desktop/dpi.h"
#include "desktop/process.h"
#include "desktop/single_instance.h"
#include "desktop/win32_app.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/single_instance.h"
#include "platform/system_state.h"

namespace peloryn::shell::win32 {

Result<std::unique_ptr<App>> Win32Backend::build(Registrations registrations, AppContext context) {
  (void)make_process_dpi_aware();
  // The guard acts before anything else starts.
  std::unique_ptr<SingleInstance> guard;
  if (is_registered(registrations, registration::SINGLE_INSTANCE)) {
    // The command line and working directory go with the claim, for the instance that takes it
    // over.
    const std::vector<std::string> args = own_command_line();
    const std::string cwd = working_directory();
    auto outcome = claim_instance(
        [&] { return SingleInstance::acquire(context.identifier, args, cwd, guard); });
    if (!outcome) return Error{outcome.error()};
    if (outcome.value() == InstanceClaim::handed_over) std::exit(0);
  }
  // The icon group the program file carries; a program without one (a
  // test) keeps the picture it was given.
  if (auto icon = module_window_icon()) context.default_window_icon = std::move(icon);
  std::unique_ptr<WebContentHost> host;
  if (hosts_) {
    auto made = hosts_(context);
    if (!made) return Error{made.error()};
    host = std::move(made.value());
  } else {
    host = std::make_unique<NoWebContentHost>();
  }
  // A factory that succeeds but yields a null host also ends the build.
  if (!host) return Error{"no web engine for the windows"};
  auto app =
      std::make_unique<Win32App>(std::move(registrations), std::move(context), std::move(host));
  app->keep_single_instance(std::move(guard));
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace peloryn::shell::win32
