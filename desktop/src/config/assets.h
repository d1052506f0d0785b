#pragma once
// The web front end, compiled in as Brotli streams and decoded per request.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "peloryn/shell/context.h"

namespace peloryn {

// "/js/core.js" in; the decoded bytes and their content type, or none.
std::optional<shell::Asset> lookup_asset(std::string_view path);

// "'sha256-...'" of each page script, in the order setup.js, widget.js,
// clock.js, core.js, credits.js.
const std::array<std::string_view, 5>& script_hashes();

}  // namespace peloryn
