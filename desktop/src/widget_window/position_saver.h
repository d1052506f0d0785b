#pragma once
// Saves the settings once the user has stopped moving the widget for 700 ms.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace peloryn::shell {
class App;
}

namespace peloryn {

extern std::atomic<bool> SAVE_PENDING;
extern std::atomic<std::uint64_t> LAST_MOVE_MS;

// Milliseconds since CLOCK_START, set once on the first call.
std::uint64_t now_ms();
void init_clock_start();

// The body of the saver thread.
void debounced_save(shell::App& app);

inline constexpr std::chrono::milliseconds SAVER_POLL{250};
inline constexpr std::uint64_t SAVER_QUIET_MS = 700;

// The saver's loop with its clock and sleep given: sleeps SAVER_POLL until
// SAVER_QUIET_MS have passed since LAST_MOVE_MS, clears SAVE_PENDING, then
// saves once. debounced_save is this loop on the real clock.
struct SaverClock {
  std::function<std::uint64_t()> now_ms;
  std::function<void(std::chrono::milliseconds)> sleep;
};
void debounce_then_save(const SaverClock& clock, const std::function<void()>& save);

// Writes a copy of AppState's current settings to settings.json.
void save_current_settings(shell::App& app);

}  // namespace peloryn
