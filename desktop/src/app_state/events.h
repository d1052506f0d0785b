#pragma once
// Events that native code addresses to the widget page.

#include <string_view>

#include "config/app_config.h"
#include "peloryn/result.h"

namespace peloryn::shell {
class App;
}

namespace peloryn {

// "times-updated", "toggle-expand": no payload.
Status emit_to_widget(shell::App& app, std::string_view event);
// "play-sound", "update-available": a text payload.
Status emit_text_to_widget(shell::App& app, std::string_view event, std::string_view text);

}  // namespace peloryn
