#pragma once
// The pages and their files, answered from the embedded assets through the
// engine's web-resource event: the asset's bytes and content type with the
// content security policy, or a 404 for a path that is no asset.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces.h"
#include "peloryn/result.h"
#include "peloryn/shell/context.h"

namespace peloryn::shell::win32::wv2 {

struct ResourceAnswer {
  int status = 404;
  std::string reason;
  std::string headers;  // "Name: value" lines, as the engine takes them
  std::vector<std::uint8_t> body;
};

// The answer to a request for `uri`, an address of the pages' origin.
ResourceAnswer answer_resource(std::string_view uri, const AppContext& context);

// Sends every request under the pages' origin to `context`'s assets, from
// all frames and workers where the engine can; the context must outlive
// the view.
Status serve_assets(ICoreWebView2* view, ICoreWebView2Environment* environment,
                    const AppContext& context);

}  // namespace peloryn::shell::win32::wv2
