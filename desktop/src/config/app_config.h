#pragma once
// The application configuration: identity, the widget window, the browser
// arguments, the content security policy and the page capability, all
// fixed at build time.

#include <string_view>

#include "peloryn/shell/context.h"

namespace peloryn {

inline constexpr std::string_view IDENTIFIER = "com.peloryn.desktop";
inline constexpr std::string_view PRODUCT_NAME = "Peloryn";

// Page operations are named "<area>:<operation>", for example
// "window:start_dragging", "window:close", "event:listen", "opener:open_url".
bool page_may(std::string_view label, std::string_view operation);
// The scope of "opener:open_url": BASE_URL followed by "/*".
bool page_may_open_url(std::string_view label, std::string_view url);

shell::AppContext build_app_context();

}  // namespace peloryn
