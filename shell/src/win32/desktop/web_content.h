#pragma once
// What a window of this backend asks of the web view inside it. The window
// makes its content once its native window exists, tells it every new
// client size, hands it the events for its page, and destroys it before the
// native window goes. The content passes on each page-bridge message of a
// document of the program's own origin (others it drops) and answers it
// through the reply it was given. All of it on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "peloryn/result.h"
#include "peloryn/shell/context.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell::win32 {

// The one answer to a page message (a JSON text for the page bridge).
using PageReply = std::function<void(const std::string& answer)>;
// A message of a page (its JSON text: {"command", "args"}) and its reply.
// The window hands it to the application.
using PageMessageSink = std::function<void(const std::string& message, PageReply reply)>;

class WebContent {
 public:
  // Destroyed on the main thread while the parent window still exists.
  virtual ~WebContent() = default;
  // The parent's client area changed to this size in physical pixels.
  virtual void resize(int width, int height) = 0;
  // An event for the page's listeners: its name (checked already) and its
  // payload as a JSON text.
  virtual void deliver_event(const std::string& event, const std::string& payload) = 0;
};

class WebContentHost {
 public:
  virtual ~WebContentHost() = default;
  // Makes the content of `parent` for the window definition; its page
  // loads from the application's assets. The content may become ready
  // later; events before that are the content's to keep or drop.
  virtual Result<std::unique_ptr<WebContent>> create(HWND parent, const WindowDefinition& definition,
                                                     const AppContext& context,
                                                     PageMessageSink messages) = 0;
};

// The web views of the program: defined by the web-view engine's library,
// which the program links together with this backend's default_backend().
std::unique_ptr<WebContentHost> make_web_view_host();

// A host whose windows have no content: windows, tray and services work on
// their own (the backend's tests, and a build without a web engine).
class NoWebContentHost final : public WebContentHost {
 public:
  Result<std::unique_ptr<WebContent>> create(HWND, const WindowDefinition&, const AppContext&,
                                             PageMessageSink) override;
};

}  // namespace peloryn::shell::win32
