#pragma once
// UTF-8, the program's text, to and from UTF-16, the Win32 calls' text.

#include <string>
#include <string_view>

namespace peloryn::shell::win32 {

// Invalid sequences become U+FFFD.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// The last Win32 error as "<what>: <system text> (<code>)".
std::string last_error_text(std::string_view what);
std::string error_text(std::string_view what, unsigned long code);

}  // namespace peloryn::shell::win32
