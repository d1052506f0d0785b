// The saver thread on the real clock, writing AppState's settings.

#include <thread>

#include "app_state/app_state.h"
#include "peloryn/shell/app.h"
#include "settings_model/settings_file.h"
#include "widget_window/position_saver.h"

namespace peloryn {

void save_current_settings(shell::App& app) {
  // Nobody waits for this save; the position stays in memory when it fails.
  (void)write_settings(app.paths(), managed_app_state(app)->clone_settings());
}

void debounced_save(shell::App& app) {
  const SaverClock real_clock{
      now_ms, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
  debounce_then_save(real_clock, [&app] { save_current_settings(app); });
}

}  // namespace peloryn
