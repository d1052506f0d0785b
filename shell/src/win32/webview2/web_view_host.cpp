/*
 * Creates and wires up one window's WebView2 view in two stages. create only starts controller
 * creation and returns the host at once. The engine's completion handler holds just a weak pointer
 * and, if the host still lives, calls controller_created, which keeps the controller and runs
 * set_up_view. set_up_view goes in a fixed order: view, optional transparency, bounds, settings,
 * asset serving, refusal of foreign pages, event handlers, page channel, then navigation. Failures
 * in the asynchronous stage reach the owner only through events_.failed, and until the channel
 * exists emit drops every event.
 */
#include "web_view_host.h"

#include "com_object.h"
#include "navigation_guard.h"
#include "page_origin.h"
#include "text.h"
#include "web_engine.h"
#include "web_resources.h"

namespace peloryn::shell::win32::wv2 {

namespace {

// Sounds may start without a gesture on the program's own pages; nothing
// else is granted to any page.
HRESULT answer_permission(ICoreWebView2PermissionRequestedEventArgs* args) {
  // A null argument block answers E_POINTER and sets no permission state at all.
  if (args == nullptr) return E_POINTER;
  LPWSTR raw = nullptr;
  // If get_Uri fails, `read` is false and the request is denied whatever `uri` ends up holding.
  const bool read = SUCCEEDED(args->get_Uri(&raw));
  const std::string uri = utf8(take_co_task_string(raw));
  // kind starts as unknown, so a failed get_PermissionKind leaves a value that can never be
  // autoplay and the request is denied.
  PermissionKind kind = PermissionKind::unknown;
  args->get_PermissionKind(&kind);
  // All three must hold; for example an autoplay request from another origin, or any other kind of
  // request from the program's own pages, is denied.
  const bool allowed = read && kind == PermissionKind::autoplay && is_page_origin(uri);
  return args->put_State(allowed ? PermissionState::allow : PermissionState::deny);
}

// Script and web messages are always on and host objects always off; developer tools, default
// context menus, status bar and zoom control are all on under automation and all off otherwise.
Status apply_settings(ICoreWebView2* view, bool automation) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(&settings)) || !settings)
    return Error{"the web view has no settings"};
  const BOOL tools = automation ? TRUE : FALSE;
  // Every setter runs before any result is looked at, because the array is filled first.
  const HRESULT results[] = {
      settings->put_IsScriptEnabled(TRUE),
      settings->put_IsWebMessageEnabled(TRUE),
      settings->put_AreHostObjectsAllowed(FALSE),
      settings->put_AreDevToolsEnabled(tools),
      settings->put_AreDefaultContextMenusEnabled(tools),
      settings->put_IsStatusBarEnabled(tools),
      settings->put_IsZoomControlEnabled(tools),
  };
  // Any one failed setter fails the whole step with a single message that does not say which
  // setter refused.
  for (const HRESULT result : results) {
    if (FAILED(result)) return Error{"the web view refused its settings"};
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<WebViewHost>> WebViewHost::create(ICoreWebView2Environment* environment,
                                                         HWND parent, WebViewOptions options,
                                                         const AppContext& context,
                                                         ChannelHandler calls,
                                                         MainThreadPoster to_main,
                                                         WebViewEvents events) {
  if (environment == nullptr) return Error{"the web views have no environment"};
  auto host = std::make_shared<WebViewHost>(ComPtr<ICoreWebView2Environment>(environment), parent,
                                            std::move(options), context, std::move(calls),
                                            std::move(to_main), std::move(events));
  // The completion handler holds only a weak pointer, so a creation still pending does not keep
  // the host alive.
  std::weak_ptr<WebViewHost> weak = host;
  auto completed = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [weak](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        const auto alive = weak.lock();
        // When the host was destroyed before the engine answered, nothing else owns the new
        // controller, so it is closed here.
        if (!alive) {
          if (controller != nullptr) controller->Close();  // the window went first
          return S_OK;
        }
        return alive->controller_created(result, controller);
      });
  // This call only starts creation: a failure to start is reported now, while a later failure
  // arrives as a failed HRESULT in the handler.
  const HRESULT started = environment->CreateCoreWebView2Controller(parent, completed.Get());
  if (FAILED(started)) {
    return Error{"the web view of window `" + host->options_.label +
                 "` could not be created: " + describe_environment_error(started)};
  }
  // The returned host may not have a view yet; ready() tells when it does.
  return host;
}

WebViewHost::WebViewHost(ComPtr<ICoreWebView2Environment> environment, HWND parent,
                         WebViewOptions options, const AppContext& context, ChannelHandler calls,
                         MainThreadPoster to_main, WebViewEvents events)
    : environment_(std::move(environment)),
      parent_(parent),
      options_(std::move(options)),
      context_(context),
      calls_(std::move(calls)),
      to_main_(std::move(to_main)),
      events_(std::move(events)) {}

// The channel goes first, then the view, and the controller is closed last; if creation never
// completed, controller_ is empty and nothing is closed.
WebViewHost::~WebViewHost() {
  channel_.reset();
  view_.Reset();
  if (controller_) controller_->Close();
}

// Always answers S_OK to the engine; failures go to events_.failed, and are dropped when that
// callback is empty.
HRESULT WebViewHost::controller_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    if (events_.failed)
      events_.failed("the web view of window `" + options_.label + "` could not be created");
    return S_OK;
  }
  // The controller is kept before setup runs, so the destructor still closes it when setup fails
  // part way.
  controller_ = controller;
  if (const Status set_up = set_up_view(); !set_up) {
    if (events_.failed) events_.failed(set_up.error());
  }
  return S_OK;
}

Status WebViewHost::set_up_view() {
  if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_)
    return Error{"the controller has no web view"};
  // Transparency needs the ICoreWebView2Controller2 interface; if the query or the all-zero
  // default background fails, setup stops with an error.
  if (options_.transparent) {
    ComPtr<ICoreWebView2Controller2> newer;
    if (FAILED(query(controller_.Get(), newer)) ||
        FAILED(newer->put_DefaultBackgroundColor(Color{0, 0, 0, 0}))) {
      return Error{"the web view cannot be made transparent"};
    }
  }
  // Sizing here gives the view the parent's client area at once instead of waiting for the next
  // size change.
  fit_to_window();
  // Settings, asset serving and the foreign-page guard are all in place before navigation, so the
  // first page never loads without them.
  if (Status settings = apply_settings(view_.Get(), options_.automation); !settings)
    return settings;
  if (Status served = serve_assets(view_.Get(), environment_.Get(), context_); !served)
    return served;
  if (Status guarded = refuse_foreign_pages(view_.Get()); !guarded) return guarded;

  auto permission = make_handler<ICoreWebView2PermissionRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return answer_permission(args);
      });
  // weak_from_this needs the host to be owned by a shared_ptr, which create ensures through
  // make_shared.
  std::weak_ptr<WebViewHost> weak = weak_from_this();
  auto completed = make_handler<ICoreWebView2NavigationCompletedEventHandler>(
      [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
        const auto alive = weak.lock();
        // Completions after the host is gone, with null arguments, or with no page_loaded callback
        // are ignored.
        if (!alive || args == nullptr || !alive->events_.page_loaded) return S_OK;
        BOOL success = FALSE;
        // If get_IsSuccess fails, success stays FALSE and the load is reported as failed.
        args->get_IsSuccess(&success);
        alive->events_.page_loaded(success != FALSE);
        return S_OK;
      });
  EventRegistrationToken token{};
  if (FAILED(view_->add_PermissionRequested(permission.Get(), &token)) ||
      FAILED(view_->add_NavigationCompleted(completed.Get(), &token))) {
    return Error{"the web view refused its event handlers"};
  }
  // The channel is connected before Navigate, so the page bridge is there for the very first page.
  channel_ =
      std::make_shared<PageChannel>(options_.label, calls_, to_main_, poster_for(view_.Get()));
  if (Status connected = connect_page_channel(view_.Get(), channel_); !connected) return connected;
  // page_url turns the option's asset path, fragment included, into an address; Navigate takes a
  // wide string.
  if (FAILED(view_->Navigate(wide(page_url(options_.page)).c_str()))) {
    return Error{"the page of window `" + options_.label + "` could not be opened"};
  }
  return {};
}

// Without a parent window the rectangle stays all zero and the view is given empty bounds.
void WebViewHost::fit_to_window() {
  if (!controller_) return;
  RECT client{};
  if (parent_ != nullptr) GetClientRect(parent_, &client);
  controller_->put_Bounds(client);
}

// Does nothing before the controller exists.
void WebViewHost::window_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

// Events sent before the channel is created are dropped, not queued.
void WebViewHost::emit(std::string_view event, const nlohmann::json& payload) {
  if (channel_) channel_->emit(event, payload);
}

}  // namespace peloryn::shell::win32::wv2
