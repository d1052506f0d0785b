#pragma once
// One window's web view: its controller created in the window, filling the
// client area and following it, transparent where the window is, the
// engine's own extras (developer tools, context menus, status bar, zoom)
// off except under test automation, the pages served, foreign pages
// refused, the page bridge connected, the window's page loaded and its load
// reported.

#include <functional>
#include <memory>
#include <string>

#include "interfaces.h"
#include "page_channel.h"
#include "peloryn/result.h"
#include "peloryn/shell/context.h"

namespace peloryn::shell::win32::wv2 {

struct WebViewOptions {
  std::string label;
  std::string page;          // an asset path with optional fragment: "setup.html#city"
  bool transparent = false;  // the page shows through to the window
  bool automation = false;   // a test drives the program: keep the engine's tools
};

struct WebViewEvents {
  std::function<void(bool success)> page_loaded;   // after each top-level navigation
  std::function<void(const std::string&)> failed;  // the controller could not be made
};

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
 public:
  // Starts creating the controller in `parent`; the rest happens once the
  // engine answers, on this thread's message loop. `context` must outlive
  // the host.
  static Result<std::shared_ptr<WebViewHost>> create(ICoreWebView2Environment* environment,
                                                     HWND parent, WebViewOptions options,
                                                     const AppContext& context,
                                                     ChannelHandler calls, MainThreadPoster to_main,
                                                     WebViewEvents events);

  WebViewHost(ComPtr<ICoreWebView2Environment> environment, HWND parent, WebViewOptions options,
              const AppContext& context, ChannelHandler calls, MainThreadPoster to_main,
              WebViewEvents events);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // The window's client area changed (WM_SIZE) or the window moved.
  void fit_to_window();
  void window_moved();
  // An event for the page; dropped until the view exists.
  void emit(std::string_view event, const nlohmann::json& payload);
  bool ready() const { return static_cast<bool>(view_); }

 private:
  HRESULT controller_created(HRESULT result, ICoreWebView2Controller* controller);
  Status set_up_view();

  ComPtr<ICoreWebView2Environment> environment_;
  HWND parent_;
  WebViewOptions options_;
  const AppContext& context_;
  ChannelHandler calls_;
  MainThreadPoster to_main_;
  WebViewEvents events_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::shared_ptr<PageChannel> channel_;
};

}  // namespace peloryn::shell::win32::wv2
