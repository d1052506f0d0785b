#pragma once
// The pages' own origin: a custom URI scheme that answers every request
// from the application's asset lookup, with the content security policy as
// a response header.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "peloryn/shell/context.h"

namespace peloryn::shell::gtk {

inline constexpr const char* ASSET_SCHEME = "peloryn";
inline constexpr std::string_view ASSET_ORIGIN = "peloryn://localhost";

// "setup.html#city" -> "peloryn://localhost/setup.html#city".
std::string page_url(std::string_view page);

// The configured policy with "blob:" among the media sources (see the .cpp).
std::string policy_with_blob_media(std::string_view policy);

// Serves `context.assets` under ASSET_SCHEME; the context must outlive the
// web context.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace peloryn::shell::gtk
