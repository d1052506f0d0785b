#pragma once
// What the stand-in runtime shows the tests and lets them do: the values the
// program created the environment with, and the engine's side of events.
// A plain virtual interface, so that the test program and the DLL (each
// with its own C++ runtime) share only a vtable, and strings cross as
// CoTaskMemAlloc copies that the receiver frees.

#include "webview2/interfaces.h"

namespace peloryn::shell::win32::wv2::stand_in {

struct StandInEngine {
  // Forgets everything recorded and every queued failure.
  virtual void STDMETHODCALLTYPE reset() = 0;

  // ---- the entry point ----
  virtual int STDMETHODCALLTYPE environments_requested() = 0;
  virtual bool STDMETHODCALLTYPE check_running_instance() = 0;
  virtual int STDMETHODCALLTYPE runtime_type() = 0;
  virtual LPWSTR STDMETHODCALLTYPE user_data_folder() = 0;
  // Read from the options object as the runtime reads them; null when the
  // program passed no options or the getter failed.
  virtual LPWSTR STDMETHODCALLTYPE browser_arguments() = 0;
  virtual LPWSTR STDMETHODCALLTYPE target_version() = 0;
  virtual LPWSTR STDMETHODCALLTYPE language() = 0;
  // The next call of the entry point returns `result` at once.
  virtual void STDMETHODCALLTYPE refuse_next_environment(HRESULT result) = 0;
  // The next creation completes with `result` and no environment.
  virtual void STDMETHODCALLTYPE fail_next_environment(HRESULT result) = 0;
  // Environment objects of this DLL still referenced.
  virtual int STDMETHODCALLTYPE live_environments() = 0;

  // ---- the controller and web view created last ----
  virtual int STDMETHODCALLTYPE controllers_created() = 0;
  virtual HWND STDMETHODCALLTYPE controller_parent() = 0;
  // "<uri> <context> <source kinds or 'frame'>" per filter, one a line.
  virtual LPWSTR STDMETHODCALLTYPE resource_filters() = 0;
  // The engine asks for `uri`: the response the program put, or null (and
  // S_FALSE) when no filter matched or no handler answered.
  virtual HRESULT STDMETHODCALLTYPE
  request_resource(LPCWSTR uri, ICoreWebView2WebResourceResponse** response) = 0;
  // A navigation of the top document (or a frame) starts: TRUE when the
  // program let it go on.
  virtual BOOL STDMETHODCALLTYPE navigate_from_page(LPCWSTR uri, BOOL frame) = 0;
  // A page asks for a new window: TRUE when the program marked it handled
  // and gave no view of its own (so none opens).
  virtual BOOL STDMETHODCALLTYPE request_new_window(LPCWSTR uri) = 0;
  // A document at `source` posts a message; `json` is the message as JSON
  // (a string message is a JSON string literal).
  virtual void STDMETHODCALLTYPE post_from_page(LPCWSTR source, LPCWSTR json) = 0;
  // What the program posted to the page (PostWebMessageAsJson), in order.
  virtual int STDMETHODCALLTYPE posted_count() = 0;
  virtual LPWSTR STDMETHODCALLTYPE posted(int index) = 0;
  // The scripts added to run at document creation, in order.
  virtual int STDMETHODCALLTYPE script_count() = 0;
  virtual LPWSTR STDMETHODCALLTYPE script(int index) = 0;

  // The controller's state as the program set it.
  virtual RECT STDMETHODCALLTYPE controller_bounds() = 0;
  virtual Color STDMETHODCALLTYPE background_color() = 0;
  // A setting by its place in the settings interface (0 IsScriptEnabled,
  // 1 IsWebMessageEnabled, 2 AreDefaultScriptDialogsEnabled, 3 IsStatusBarEnabled,
  // 4 AreDevToolsEnabled, 5 AreDefaultContextMenusEnabled, 6 AreHostObjectsAllowed,
  // 7 IsZoomControlEnabled, 8 IsBuiltInErrorPageEnabled).
  virtual BOOL STDMETHODCALLTYPE setting(int index) = 0;
  // Whether the program closed the controller.
  virtual BOOL STDMETHODCALLTYPE controller_closed() = 0;
  // Where the program navigated the view last (null for nowhere).
  virtual LPWSTR STDMETHODCALLTYPE navigated_to() = 0;
  // The top-level navigation ends.
  virtual void STDMETHODCALLTYPE complete_navigation(BOOL success) = 0;
  // A page asks for a permission: the state the program answered.
  virtual PermissionState STDMETHODCALLTYPE request_permission(LPCWSTR uri,
                                                               PermissionKind kind) = 0;
};

// exported by name: StandInEngine* PelorynStandInEngine()
inline constexpr const char* ENGINE_EXPORT = "PelorynStandInEngine";
using EngineGetter = StandInEngine*(STDMETHODCALLTYPE*)();

}  // namespace peloryn::shell::win32::wv2::stand_in
