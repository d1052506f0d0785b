#pragma once
// A start that cannot go on (no web view runtime, for one): the reason goes
// to the standard error stream and, unless the program runs under test
// automation, into a message box that the user sees.

#include <string>
#include <string_view>

namespace peloryn::shell::win32::wv2 {

// Message boxes are for people: PELORYN_AUTOMATION set to anything turns
// them off.
bool shows_message_boxes();

void report_startup_failure(std::string_view title, const std::string& message);

}  // namespace peloryn::shell::win32::wv2
