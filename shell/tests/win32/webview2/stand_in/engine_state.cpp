#include "engine_state.h"

#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::stand_in {

namespace {

LPWSTR copy_of(const std::optional<std::wstring>& value) {
  return value ? co_task_copy(*value) : nullptr;
}

}  // namespace

Dispatcher& EngineState::dispatcher() {
  if (!dispatcher_) dispatcher_.emplace();
  return *dispatcher_;
}

void EngineState::reset() {
  recorded = Recorded{};
  log = ViewLog{};
  view.Reset();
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

BOOL EngineState::request_new_window(LPCWSTR uri) { return view ? raise_new_window(view.Get(), uri) : FALSE; }

void EngineState::post_from_page(LPCWSTR source, LPCWSTR json) {
  if (view) raise_web_message(view.Get(), source, json);
}

LPWSTR EngineState::posted(int index) {
  if (index < 0 || index >= posted_count()) return nullptr;
  return co_task_copy(log.posted[static_cast<std::size_t>(index)]);
}

LPWSTR EngineState::script(int index) {
  if (index < 0 || index >= script_count()) return nullptr;
  return co_task_copy(log.scripts[static_cast<std::size_t>(index)]);
}

EngineState& engine_state() {
  static EngineState state;  // the DLL's one engine, as a runtime has one per process
  return state;
}

}  // namespace peloryn::shell::win32::wv2::stand_in
