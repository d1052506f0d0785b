#pragma once
// The stand-in's controller and web view: they record what the program asks
// of them and raise the engine's events when a test asks.

#include <string>
#include <vector>

#include "webview2/interfaces.h"

namespace peloryn::shell::win32::wv2::stand_in {

struct Filter {
  std::wstring uri;
  int context;
  std::wstring kinds;  // "frame" for the older filter
};

// What the tests read and drive, kept by the engine state.
struct ViewLog {
  HWND parent = nullptr;
  std::vector<Filter> filters;
  std::vector<std::wstring> posted;
  std::vector<std::wstring> scripts;
};

// Creates a controller whose view logs into `log`; `view` receives the view.
ComPtr<ICoreWebView2Controller> make_controller(HWND parent, ViewLog& log,
                                                ComPtr<ICoreWebView2>& view);

// The engine's side of the events, for the tests; `view` is one of make_controller's.
HRESULT raise_resource_request(ICoreWebView2* view, ICoreWebView2Environment* environment,
                               LPCWSTR uri, ICoreWebView2WebResourceResponse** response);
BOOL raise_navigation(ICoreWebView2* view, LPCWSTR uri, BOOL frame);
BOOL raise_new_window(ICoreWebView2* view, LPCWSTR uri);
void raise_web_message(ICoreWebView2* view, LPCWSTR source, LPCWSTR json);
void raise_navigation_completed(ICoreWebView2* view, BOOL success);
PermissionState raise_permission_request(ICoreWebView2* view, LPCWSTR uri, PermissionKind kind);

// The response object of CreateWebResourceResponse.
ComPtr<ICoreWebView2WebResourceResponse> make_response(IStream* content, int status, LPCWSTR reason,
                                                       LPCWSTR headers);

}  // namespace peloryn::shell::win32::wv2::stand_in
