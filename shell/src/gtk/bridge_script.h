#pragma once
// The scripts every page gets at document start, before its own scripts:
// the page bridge (globalThis.__PELORYN__) and the media-source shim.

#include <string>
#include <string_view>

namespace peloryn::shell::gtk {

// The script message handler that carries the page's calls.
inline constexpr const char* BRIDGE_HANDLER = "peloryn";
// The page-side function through which events are delivered.
inline constexpr std::string_view EVENT_DELIVERY_FUNCTION = "__PELORYN_DELIVER__";

// A fresh random key (128 bits, in hex) for one window's bridge.
std::string new_bridge_key();

// The bridge of the page of a window with this label; `key` goes before
// the text of each of its calls.
std::string bridge_script(std::string_view label, std::string_view key);

// Turns same-origin media sources into blob: URLs (WebKit's media player
// can't read the custom scheme), holding a play() that comes before the
// blob is ready.
std::string_view media_source_script();

// The call that delivers an event to a page; `payload_json` is JSON text.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace peloryn::shell::gtk
