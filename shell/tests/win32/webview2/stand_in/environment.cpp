/*
 * The environment object the completion handler receives; its constructor and destructor keep the
 * live count. CreateCoreWebView2Controller clears the log, makes a controller tied to it and
 * stores that controller as the last one. It then answers through the dispatcher rather than
 * inline, as the engine completes asynchronously. The other members give fixed answers.
 */
#include "environment.h"

#include "engine_state.h"
#include "webview2/com_object.h"
#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::stand_in {

namespace {

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  Environment() { ++engine_state().live_environment_count; }
  ~Environment() override { --engine_state().live_environment_count; }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* completed) override {
    if (completed == nullptr) return E_POINTER;
    auto& state = engine_state();
    state.log = ViewLog{};
    state.log.parent = parent;
    ++state.controllers;
    auto controller = make_controller(parent, state.log, state.view);
    state.controller = controller;
    // The ComPtr keeps the handler alive until the posted work runs, even if the caller has
    // already released it.
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(completed);
    // Posted rather than invoked, so the handler runs later from the message loop, after this call
    // has returned S_OK.
    state.dispatcher().post([handler, controller] { handler->Invoke(S_OK, controller.Get()); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    if (response == nullptr) return E_POINTER;
    *response = make_response(content, status, reason, headers).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    if (version == nullptr) return E_POINTER;
    *version = co_task_copy(L"0.0.0.0 stand-in");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*,
                                                           EventRegistrationToken* token) override {
    // Every registration gets token 1, removal accepts any token, and the event is never raised.
    if (token != nullptr) token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return S_OK;
  }
};

}  // namespace

ComPtr<ICoreWebView2Environment> make_environment() {
  return make_com_object<ICoreWebView2Environment, Environment>();
}

}  // namespace peloryn::shell::win32::wv2::stand_in
