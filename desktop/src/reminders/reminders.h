#pragma once
// The reminder scheduler's thread and what it sends to the widget page.

#include <chrono>
#include <string_view>

#include "peloryn/result.h"
#include "reminders/scheduler.h"

namespace peloryn::shell {
class App;
}
namespace peloryn {
[[noreturn]] void reminder_loop(shell::App& app);  // the thread body
Status play_sound(shell::App& app, std::string_view sound);
// One pass of the loop at `now`: settings, quiet state, the cached months
// of the UTC calendar around now, then the notifications and sounds.
void run_reminder_pass(shell::App& app, NotifiedSet& notified,
                       std::chrono::system_clock::time_point now);
}  // namespace peloryn
