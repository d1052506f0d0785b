#pragma once
// What a window of this backend asks of the web view inside it. The window
// makes its content once its native window exists, tells it every new
// client size and every move, hands it the events for its page, and
// destroys it before the native window goes. The content passes on each
// page-bridge call of a document of the program's own origin (others it
// drops) to the window's call handler, which answers it. All of it on the
// main thread.

#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/window.h"
#include "webview2/page_channel.h"

namespace peloryn::shell::win32 {

// What a window gives its content: the application (its main thread, its
// end when the content cannot start) and the handler of the page's calls,
// which routes them as the window's own.
struct WebContentSite {
  App& app;
  wv2::ChannelHandler calls;
};

class WebContent {
 public:
  // Destroyed on the main thread while the parent window still exists.
  virtual ~WebContent() = default;
  // The parent's client area changed to this size in physical pixels.
  virtual void resize(int width, int height) = 0;
  // The parent moved on the screen.
  virtual void moved() = 0;
  // An event for the page's listeners: its name (checked already) and its
  // payload.
  virtual void deliver_event(const std::string& event, const nlohmann::json& payload) = 0;
};

class WebContentHost {
 public:
  virtual ~WebContentHost() = default;
  // Makes the content of `parent` for the window definition; its page
  // loads from the application's assets. The content may become ready
  // later; events before that are the content's to keep or drop.
  virtual Result<std::unique_ptr<WebContent>> create(HWND parent,
                                                     const WindowDefinition& definition,
                                                     WebContentSite site) = 0;
};

// The web views of the program for the application of `context`: defined
// with the program's default_backend(), which reports a host that cannot
// start and ends the process.
Result<std::unique_ptr<WebContentHost>> make_web_view_host(const AppContext& context);

// A host whose windows have no content: windows, tray and services work on
// their own (the backend's tests, and a build without a web engine).
class NoWebContentHost final : public WebContentHost {
 public:
  Result<std::unique_ptr<WebContent>> create(HWND, const WindowDefinition&,
                                             WebContentSite) override;
};

}  // namespace peloryn::shell::win32
