#pragma once
// Building the scripts that backends inject into their pages from a
// template with @NAME@ placeholders.

#include <string>
#include <string_view>

namespace peloryn::shell {

// Replaces every `from` in `text` by `to`; what `to` brings is not searched.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// `text` as a JavaScript string literal (JSON's quoting; bad UTF-8 replaced).
std::string js_string(std::string_view text);

// What every backend's page bridge builds on its own `invoke(command, args)`:
// the event listeners and `deliver(event, payload)` that hands an event to
// them, the page's own window of this label, and the frozen `__PELORYN__`
// global. A fragment for the body of the bridge script's function.
std::string page_api_script(std::string_view label);

}  // namespace peloryn::shell
