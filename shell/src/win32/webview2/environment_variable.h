#pragma once
// The process environment, read in UTF-16 so that paths keep every
// character.

#include <optional>
#include <string>
#include <string_view>

namespace peloryn::shell::win32::wv2 {

// The variable's value; none when it is unset or empty.
std::optional<std::wstring> environment_value(std::wstring_view name);

}  // namespace peloryn::shell::win32::wv2
