#pragma once
// UTF-8 (the program's text) to and from UTF-16 (the system's and the
// engine's), and the engine's CoTaskMemAlloc strings.

#include <windows.h>

#include <string>
#include <string_view>

namespace peloryn::shell::win32::wv2 {

std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

// A CoTaskMemAlloc copy of `text` for an engine that frees what it gets.
LPWSTR co_task_copy(std::wstring_view text);

// Takes a string the engine allocated (it may be null) and frees it.
std::wstring take_co_task_string(LPWSTR text);

}  // namespace peloryn::shell::win32::wv2
