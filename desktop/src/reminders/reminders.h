#pragma once
#include "peloryn/result.h"
#include <string_view>
namespace peloryn::shell {
class App;
}
namespace peloryn {
[[noreturn]] void reminder_loop(shell::App& app);  // the thread body
Status play_sound(shell::App& app, std::string_view sound);
}  // namespace peloryn
