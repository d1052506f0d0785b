#pragma once
// Saves the settings once the user has stopped moving the widget for 700 ms.

#include <atomic>
#include <cstdint>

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

}  // namespace peloryn
