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

}  // namespace peloryn::shell
