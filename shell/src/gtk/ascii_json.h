#pragma once
// JSON text with its characters beyond ASCII written as \u escapes (a pair
// for those beyond the first plane): the same value, in text that a script
// engine holds at one byte a character.

#include <string>
#include <string_view>

namespace peloryn::shell::gtk {

bool is_ascii(std::string_view text);

// `text` is valid JSON in UTF-8 (outside strings it is ASCII anyway); an
// ill-formed sequence becomes U+FFFD.
std::string ascii_json(std::string_view text);

}  // namespace peloryn::shell::gtk
