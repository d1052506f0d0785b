/*
 * Emits events to the WIDGET_LABEL window, either with a null payload or with the text wrapped as
 * a JSON string.
 */
#include "app_state/events.h"

#include <string>

#include <nlohmann/json.hpp>

#include "peloryn/shell/app.h"

namespace peloryn {

Status emit_to_widget(shell::App& app, std::string_view event) {
  return app.emit_to(WIDGET_LABEL, event, nullptr);
}

Status emit_text_to_widget(shell::App& app, std::string_view event, std::string_view text) {
  return app.emit_to(WIDGET_LABEL, event, nlohmann::json(std::string(text)));
}

}  // namespace peloryn
