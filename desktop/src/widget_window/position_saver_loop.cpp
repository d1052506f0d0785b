// The process-wide values of the position saver and its polling loop.

#include <mutex>

#include "widget_window/position_saver.h"

namespace peloryn {

std::atomic<bool> SAVE_PENDING{false};
std::atomic<std::uint64_t> LAST_MOVE_MS{0};

namespace {

std::chrono::steady_clock::time_point CLOCK_START;
std::once_flag clock_start_once;

}  // namespace

void init_clock_start() { CLOCK_START = std::chrono::steady_clock::now(); }

std::uint64_t now_ms() {
  std::call_once(clock_start_once, init_clock_start);
  const auto elapsed = std::chrono::steady_clock::now() - CLOCK_START;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void debounce_then_save(const SaverClock& clock, const std::function<void()>& save) {
  for (;;) {
    clock.sleep(SAVER_POLL);
    const std::uint64_t now = clock.now_ms();
    const std::uint64_t last_move = LAST_MOVE_MS.load();
    const std::uint64_t quiet = now > last_move ? now - last_move : 0;
    if (quiet >= SAVER_QUIET_MS) break;
  }
  // From here on a new move starts a new saver, which writes again later.
  SAVE_PENDING.store(false);
  save();
}

}  // namespace peloryn
