#pragma once
// The text of a failed Win32 call: its name and the error number.

#include <string>
#include <string_view>

namespace peloryn::shell {

std::string win32_error_text(std::string_view call, unsigned long error);

}  // namespace peloryn::shell
