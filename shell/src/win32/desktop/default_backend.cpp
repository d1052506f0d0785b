// The program's backend when the build chose Win32 (PELORYN_BACKEND=win32):
// Win32 windows with the engine's web views. Only the program links this,
// and with it the engine's make_web_view_host; the backend's own tests do
// neither.

#include "desktop/web_content.h"
#include "desktop/win32_backend.h"

namespace peloryn::shell {

std::unique_ptr<Backend> default_backend() {
  return std::make_unique<win32::Win32Backend>([] { return win32::make_web_view_host(); });
}

}  // namespace peloryn::shell
