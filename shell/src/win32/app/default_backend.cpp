// The Windows program's backend: Win32 windows with the engine's web views.
// A start without them cannot go on: the user is told why and the process
// ends before any window or icon appears.

#include <cstdlib>

#include "app/web_view_content.h"
#include "desktop/win32_backend.h"
#include "webview2/startup_failure.h"

namespace peloryn::shell {

namespace win32 {

Result<std::unique_ptr<WebContentHost>> make_web_view_host(const AppContext& context) {
  auto host = start_web_view_host(context);
  if (!host) {
    wv2::report_startup_failure(STARTUP_FAILURE_TITLE, host.error());
    std::exit(EXIT_FAILURE);
  }
  return host;
}

}  // namespace win32

std::unique_ptr<Backend> default_backend() {
  return std::make_unique<win32::Win32Backend>(
      [](const AppContext& context) { return win32::make_web_view_host(context); });
}

}  // namespace peloryn::shell
