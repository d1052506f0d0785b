#pragma once
// Puts the real desktop-layer seam into the application's managed state,
// where the desktop layer and the backdrop look for it. (The seam's header
// declares names that windows.h makes macros, so it stays out of the
// headers that include windows.h.)

namespace peloryn::shell {
class App;
}

namespace peloryn::shell::win32 {

void manage_desktop_api(App& app);

}  // namespace peloryn::shell::win32
