#pragma once
// The script every document of the program's windows gets at creation: the
// page bridge (globalThis.__PELORYN__), carried over the web view's message
// channel. Calls go out as JSON text {id, command, args}; the native side
// posts back {id, ok, value} or {id, ok, error}, and events as
// {event, payload}.

#include <string>
#include <string_view>

namespace peloryn::shell::win32::wv2 {

// For the page of the window with this label; only a top-level document of
// the pages' origin defines the bridge.
std::string page_bridge_script(std::string_view label);

}  // namespace peloryn::shell::win32::wv2
