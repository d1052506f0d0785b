/*
 * Answers the StandInEngine queries from the single EngineState. Strings go back as fresh copies
 * from co_task_copy, and the engine's side of events is raised on the last view through the raise_
 * helpers. Each of these does nothing, or returns a neutral value, when no view exists.
 */
#include "engine_state.h"

#include "webview2/com_object.h"
#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::stand_in {

namespace {

// An empty optional becomes a null pointer, which the tests read as "not given"; otherwise the
// caller receives a copy it must free.
LPWSTR copy_of(const std::optional<std::wstring>& value) {
  return value ? co_task_copy(*value) : nullptr;
}

}  // namespace

// Made on first use, so its window belongs to the thread that first calls this.
Dispatcher& EngineState::dispatcher() {
  if (!dispatcher_) dispatcher_.emplace();
  return *dispatcher_;
}

// Keeps the dispatcher but drops its queued work, so completions left from one test never fire in
// the next. live_environment_count is left alone because it counts objects that still exist.
void EngineState::reset() {
  recorded = Recorded{};
  log = ViewLog{};
  view.Reset();
  controller.Reset();
  controllers = 0;
  refuse_next.reset();
  fail_next.reset();
  if (dispatcher_) dispatcher_->clear();
}

LPWSTR EngineState::user_data_folder() { return copy_of(recorded.user_data_folder); }
LPWSTR EngineState::browser_arguments() { return copy_of(recorded.browser_arguments); }
LPWSTR EngineState::target_version() { return copy_of(recorded.target_version); }
LPWSTR EngineState::language() { return copy_of(recorded.language); }

LPWSTR EngineState::resource_filters() {
  std::wstring text;
  for (const auto& filter : log.filters) {
    // For example, a filter with uri L"*", context 0 and kinds L"frame" adds the line "* 0 frame".
    text += filter.uri + L" " + std::to_wstring(filter.context) + L" " + filter.kinds + L"\n";
  }
  return co_task_copy(text);
}

HRESULT EngineState::request_resource(LPCWSTR uri, ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr || uri == nullptr) return E_POINTER;
  *response = nullptr;
  if (!view) return E_UNEXPECTED;
  return raise_resource_request(view.Get(), nullptr, uri, response);
}

BOOL EngineState::navigate_from_page(LPCWSTR uri, BOOL frame) {
  return view ? raise_navigation(view.Get(), uri, frame) : FALSE;
}

BOOL EngineState::request_new_window(LPCWSTR uri) {
  return view ? raise_new_window(view.Get(), uri) : FALSE;
}

void EngineState::post_from_page(LPCWSTR source, LPCWSTR json) {
  if (view) raise_web_message(view.Get(), source, json);
}

LPWSTR EngineState::posted(int index) {
  // Indexes outside the logged range give null.
  if (index < 0 || index >= posted_count()) return nullptr;
  return co_task_copy(log.posted[static_cast<std::size_t>(index)]);
}

LPWSTR EngineState::script(int index) {
  if (index < 0 || index >= script_count()) return nullptr;
  return co_task_copy(log.scripts[static_cast<std::size_t>(index)]);
}

RECT EngineState::controller_bounds() {
  // All four edges stay -1 when no controller exists.
  RECT bounds{-1, -1, -1, -1};
  if (controller) controller->get_Bounds(&bounds);
  return bounds;
}

Color EngineState::background_color() {
  // {1,1,1,1} is returned when the query for ICoreWebView2Controller2 fails.
  Color color{1, 1, 1, 1};
  ComPtr<ICoreWebView2Controller2> newer;
  if (SUCCEEDED(query(controller.Get(), newer))) newer->get_DefaultBackgroundColor(&color);
  return color;
}

BOOL EngineState::setting(int index) {
  ComPtr<ICoreWebView2Settings> settings;
  // Returns -1 when there is no view, the settings cannot be read, or the index is outside 0 to 8.
  // The getters are in the order the interface documents for the index.
  if (!view || FAILED(view->get_Settings(&settings))) return -1;
  using Getter = HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*)(BOOL*);
  static const Getter getters[] = {
      &ICoreWebView2Settings::get_IsScriptEnabled,
      &ICoreWebView2Settings::get_IsWebMessageEnabled,
      &ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled,
      &ICoreWebView2Settings::get_IsStatusBarEnabled,
      &ICoreWebView2Settings::get_AreDevToolsEnabled,
      &ICoreWebView2Settings::get_AreDefaultContextMenusEnabled,
      &ICoreWebView2Settings::get_AreHostObjectsAllowed,
      &ICoreWebView2Settings::get_IsZoomControlEnabled,
      &ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled,
  };
  if (index < 0 || index >= 9) return -1;
  // Stays -1 if the getter does not write a value.
  BOOL value = -1;
  (settings.Get()->*getters[index])(&value);
  return value;
}

BOOL EngineState::controller_closed() {
  ComPtr<ICoreWebView2> closed_view;
  // Closed is inferred: a controller exists but can no longer give its view.
  return controller &&
         FAILED(controller->get_CoreWebView2(&closed_view));  // a closed controller has none
}

LPWSTR EngineState::navigated_to() {
  LPWSTR source = nullptr;
  // The string from get_Source is handed on as is, for the caller to free.
  if (view) view->get_Source(&source);
  return source;
}

void EngineState::complete_navigation(BOOL success) {
  if (view) raise_navigation_completed(view.Get(), success);
}

PermissionState EngineState::request_permission(LPCWSTR uri, PermissionKind kind) {
  return view ? raise_permission_request(view.Get(), uri, kind) : PermissionState::default_state;
}

EngineState& engine_state() {
  // Built on the first call and shared by every caller in the DLL.
  static EngineState state;  // the DLL's one engine, as a runtime has one per process
  return state;
}

}  // namespace peloryn::shell::win32::wv2::stand_in
