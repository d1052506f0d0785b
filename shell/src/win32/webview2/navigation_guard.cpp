/*
 * Cancels any navigation, whether in the top-level document or in a frame, whose address is not of
 * the pages' origin. It also marks every new-window request as handled, so no page opens a window.
 * One handler object serves both navigation events, and its decision rests on may_navigate.
 */
#include "navigation_guard.h"

#include "com_object.h"
#include "page_origin.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

namespace {

HRESULT guard(ICoreWebView2NavigationStartingEventArgs* args) {
  if (args == nullptr) return E_POINTER;
  LPWSTR raw = nullptr;
  const bool read = SUCCEEDED(args->get_Uri(&raw));
  const std::string uri = utf8(take_co_task_string(raw));
  if (!read || !may_navigate(uri)) return args->put_Cancel(TRUE);
  return S_OK;
}

}  // namespace

bool may_navigate(std::string_view uri) { return is_page_origin(uri); }

Status refuse_foreign_pages(ICoreWebView2* view) {
  if (view == nullptr) return Error{"no web view to guard"};
  auto navigation = make_handler<ICoreWebView2NavigationStartingEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return guard(args); });
  // Handled without a new view given: the engine opens nothing.
  auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        return args == nullptr ? E_POINTER : args->put_Handled(TRUE);
      });
  EventRegistrationToken token{};
  // The chain stops at the first failed registration, so the view can keep the handlers added
  // before it while the call still reports an error.
  if (FAILED(view->add_NavigationStarting(navigation.Get(), &token)) ||
      FAILED(view->add_FrameNavigationStarting(navigation.Get(), &token)) ||
      FAILED(view->add_NewWindowRequested(new_window.Get(), &token))) {
    return Error{"the web view refused the navigation guard"};
  }
  return {};
}

}  // namespace peloryn::shell::win32::wv2
