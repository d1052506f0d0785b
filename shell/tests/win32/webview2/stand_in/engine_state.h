#pragma once
// The stand-in runtime's one state: what it was asked, what the tests asked
// it to do next, and the dispatcher of its answers. Used on the thread that
// created the environment.

#include <atomic>
#include <optional>
#include <string>

#include "dispatcher.h"
#include "web_view.h"
#include "stand_in/stand_in_engine.h"

namespace peloryn::shell::win32::wv2::stand_in {

// Values from the latest call of the entry point. environments_requested counts every call,
// including refused ones, because it is incremented before the refusal check.
struct Recorded {
  int environments_requested = 0;
  bool check_running_instance = false;
  // -1 until the entry point has been called.
  int runtime_type = -1;
  std::optional<std::wstring> user_data_folder;
  std::optional<std::wstring> browser_arguments;
  std::optional<std::wstring> target_version;
  std::optional<std::wstring> language;
};

class EngineState final : public StandInEngine {
 public:
  Recorded recorded;
  // Cleared by the next entry-point call, which returns it at once.
  std::optional<HRESULT> refuse_next;
  // Cleared by the next entry-point call, which delivers it through the completion handler.
  std::optional<HRESULT> fail_next;
  // DllCanUnloadNow reports S_OK only when this is zero.
  std::atomic<int> live_environment_count{0};

  Dispatcher& dispatcher();

  void STDMETHODCALLTYPE reset() override;
  int STDMETHODCALLTYPE environments_requested() override {
    return recorded.environments_requested;
  }
  bool STDMETHODCALLTYPE check_running_instance() override {
    return recorded.check_running_instance;
  }
  int STDMETHODCALLTYPE runtime_type() override { return recorded.runtime_type; }
  LPWSTR STDMETHODCALLTYPE user_data_folder() override;
  LPWSTR STDMETHODCALLTYPE browser_arguments() override;
  LPWSTR STDMETHODCALLTYPE target_version() override;
  LPWSTR STDMETHODCALLTYPE language() override;
  void STDMETHODCALLTYPE refuse_next_environment(HRESULT result) override { refuse_next = result; }
  void STDMETHODCALLTYPE fail_next_environment(HRESULT result) override { fail_next = result; }
  int STDMETHODCALLTYPE live_environments() override { return live_environment_count; }

  int STDMETHODCALLTYPE controllers_created() override { return controllers; }
  HWND STDMETHODCALLTYPE controller_parent() override { return log.parent; }
  LPWSTR STDMETHODCALLTYPE resource_filters() override;
  HRESULT STDMETHODCALLTYPE request_resource(LPCWSTR uri,
                                             ICoreWebView2WebResourceResponse** response) override;
  BOOL STDMETHODCALLTYPE navigate_from_page(LPCWSTR uri, BOOL frame) override;
  BOOL STDMETHODCALLTYPE request_new_window(LPCWSTR uri) override;
  void STDMETHODCALLTYPE post_from_page(LPCWSTR source, LPCWSTR json) override;
  int STDMETHODCALLTYPE posted_count() override { return static_cast<int>(log.posted.size()); }
  LPWSTR STDMETHODCALLTYPE posted(int index) override;
  int STDMETHODCALLTYPE script_count() override { return static_cast<int>(log.scripts.size()); }
  LPWSTR STDMETHODCALLTYPE script(int index) override;

  RECT STDMETHODCALLTYPE controller_bounds() override;
  Color STDMETHODCALLTYPE background_color() override;
  BOOL STDMETHODCALLTYPE setting(int index) override;
  BOOL STDMETHODCALLTYPE controller_closed() override;
  LPWSTR STDMETHODCALLTYPE navigated_to() override;
  void STDMETHODCALLTYPE complete_navigation(BOOL success) override;
  PermissionState STDMETHODCALLTYPE request_permission(LPCWSTR uri, PermissionKind kind) override;

  // The controller, its view and its log, the last one made.
  ComPtr<ICoreWebView2Controller> controller;
  // Replaced with a fresh ViewLog for each new controller.
  ViewLog log;
  ComPtr<ICoreWebView2> view;
  // Counts every controller made since the last reset.
  int controllers = 0;

 private:
  // Kept optional so that no window exists until dispatcher() is first called.
  std::optional<Dispatcher> dispatcher_;
};

EngineState& engine_state();

}  // namespace peloryn::shell::win32::wv2::stand_in
