// A page's calls go through the one route of the Windows backend: program
// commands to the registered handler, shell operations after the page
// capability of the calling window's label. What only the window can do
// (the system's move loop, its close) and the restart are this backend's.

#include "desktop/process.h"
#include "desktop/win32_app.h"
#include "webview2/page_routes.h"

namespace peloryn::shell::win32 {

void Win32App::page_call(WebWindow& window, wv2::ChannelCall call, wv2::ChannelAnswer answer) {
  // The window is who calls, whatever the message says.
  call.label = window.label();
  const std::weak_ptr<WebWindow> weak = window.weak_from_this();
  wv2::PageWindowActions actions;
  actions.start_dragging = [weak]() -> Status {
    const auto self = weak.lock();
    return self ? self->start_dragging() : Status{Error{"the window is closed"}};
  };
  actions.close = [weak]() -> Status {
    const auto self = weak.lock();
    return self ? self->close() : Status{Error{"the window is closed"}};
  };
  actions.restart_process = [this]() -> Status {
    // The new process must find the instance name free.
    release_single_instance();
    if (Status started = start_again(); !started) return started;
    exit(0);
    return {};
  };
  wv2::route_page_call(*this, registrations_, actions, std::move(call), std::move(answer));
}

}  // namespace peloryn::shell::win32
