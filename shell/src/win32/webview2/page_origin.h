#pragma once
// The pages' own origin: an https host name that no real site uses
// (.invalid is reserved), answered by the program itself through the
// engine's web-resource event. https rather than a custom scheme, because
// fetch() and media elements both load from it as from any site.

#include <optional>
#include <string>
#include <string_view>

namespace peloryn::shell::win32::wv2 {

inline constexpr std::string_view PAGE_ORIGIN = "https://app.peloryn.invalid";
// The filter of the web-resource event: everything under the origin.
inline constexpr std::wstring_view PAGE_ORIGIN_FILTER = L"https://app.peloryn.invalid/*";

// "setup.html#city" -> "https://app.peloryn.invalid/setup.html#city".
std::string page_url(std::string_view page);

// Whether `uri` is an address of the pages' origin: scheme and host equal
// (in any case), no user-info, no port but the default one.
bool is_page_origin(std::string_view uri);

// The path of an address of the origin without query and fragment ("/" for
// none); none for any other address.
std::optional<std::string> page_path(std::string_view uri);

}  // namespace peloryn::shell::win32::wv2
