#pragma once
// The windows' web views from the WebView2 engine: one engine per process,
// started with the browser arguments of the program's windows, and one web
// view host per window once the engine's environment is there.

#include <memory>

#include "desktop/web_content.h"
#include "peloryn/result.h"
#include "peloryn/shell/context.h"

namespace peloryn::shell::win32 {

// The title of the message that a start without web views ends with.
inline constexpr const char* STARTUP_FAILURE_TITLE = "Peloryn cannot start";

// Finds and starts the engine for the windows of `context` (main thread);
// an error when no runtime can be had.
Result<std::unique_ptr<WebContentHost>> start_web_view_host(const AppContext& context);

}  // namespace peloryn::shell::win32
