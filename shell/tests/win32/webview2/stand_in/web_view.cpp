/*
 * Implements the COM interfaces of a WebView2 controller, its core web view, settings, and the
 * event-argument and resource objects, all in-process. Calls from the program that configure the
 * view are recorded in the caller's ViewLog, and methods the program never calls answer E_NOTIMPL.
 * Each event kind keeps its handlers in a HandlerList. The free raise_* functions cast a view made
 * by make_controller back to WebView, fire the matching list with a freshly made argument object,
 * then read back what the handlers wrote into it: a response, a cancel flag, a refusal or a
 * permission state.
 */
#include "web_view.h"

#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "webview2/com_object.h"
#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::stand_in {

// Methods the program never calls answer E_NOTIMPL.
#define NOT_USED(signature) \
  HRESULT STDMETHODCALLTYPE signature override { return E_NOTIMPL; }

namespace {

// The copy is made with the task allocator, so the caller owns it and must free it, the usual COM
// rule for LPWSTR out-parameters. A null out pointer fails with E_POINTER before anything is
// allocated.
HRESULT hand_out(const std::wstring& value, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = co_task_copy(value);
  return S_OK;
}

// '*' any run, '?' one character: the engine's filter patterns.
bool glob_matches(std::wstring_view pattern, std::wstring_view text) {
  // Once the pattern is used up, the match succeeds only if the text is used up too.
  if (pattern.empty()) return text.empty();
  // '*' tries every split, from consuming no characters up to all the remaining text. For example,
  // "*.js" against "a.js" first tries skip 0 (".js" against "a.js", which fails at 'a') and then
  // skip 1 (".js" against ".js"), which matches.
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob_matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  // A literal or a '?' needs one character of text left, so "a?" does not match "a".
  if (text.empty()) return false;
  // '?' accepts any single character; any other pattern character must equal the text character
  // exactly, case included.
  if (pattern.front() != L'?' && pattern.front() != text.front()) return false;
  return glob_matches(pattern.substr(1), text.substr(1));
}

// Handlers of one event, by token.
template <class Handler>
class HandlerList {
 public:
  // Tokens come from a counter that starts at 1 and is never reused, so a removed token can never
  // name a later handler. Each handler is held in a ComPtr until it is removed.
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    // A null handler or token is rejected before the counter moves, so no token value is consumed.
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = ++next_;
    handlers_.emplace(next_, ComPtr<Handler>(handler));
    return S_OK;
  }
  // An unknown or already removed token is not an error: erase finds nothing and S_OK is still
  // returned.
  HRESULT remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    return S_OK;
  }
  // Handlers run in ascending token order, which is the order they were added, because std::map
  // iterates its keys in order. Each Invoke result is ignored.
  template <class... Args>
  void raise(Args... args) {
    // Iterating over a copy keeps the loop valid when a handler adds or removes handlers; a
    // handler added during a raise is first called on the next raise.
    const auto current = handlers_;  // a handler may remove itself
    for (const auto& [token, handler] : current) handler->Invoke(args...);
  }
  bool empty() const { return handlers_.empty(); }

 private:
  // Keyed by token value, which gives registration order on iteration.
  std::map<INT64, ComPtr<Handler>> handlers_;
  // Last token handed out; 0 means none has been handed out yet.
  INT64 next_ = 0;
};

// Response header collection kept in insertion order, with repeated names allowed; lookups return
// the first match.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  // Splits the block at '\n', strips one trailing '\r', and splits each line at its first colon,
  // dropping leading spaces from the value only. Lines without a colon are skipped. For example,
  // "Content-Type: text/html\r\nX: a:b" gives (Content-Type, text/html) and (X, a:b).
  explicit ResponseHeaders(std::wstring_view block) {
    while (!block.empty()) {
      // On the last line there is no '\n', so find returns npos and min turns that into the
      // remaining length.
      const std::size_t end = std::min(block.find(L'\n'), block.size());
      std::wstring_view line = block.substr(0, end);
      if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
      if (const auto colon = line.find(L':'); colon != std::wstring_view::npos) {
        std::wstring_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
        headers_.emplace_back(line.substr(0, colon), value);
      }
      // Drops the line and its '\n'. On the last line end + 1 exceeds the size, so min empties the
      // view and the loop ends.
      block.remove_prefix(std::min(end + 1, block.size()));
    }
  }
  // Appends without replacing a header that has the same name, so GetHeader keeps returning the
  // earlier value.
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    headers_.emplace_back(name, value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    if (contains == nullptr) return E_POINTER;
    *contains = find(name) != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    const std::wstring* found = find(name);
    // An absent name is reported as ERROR_NOT_FOUND wrapped in an HRESULT, and *value is left
    // untouched.
    if (found == nullptr) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return hand_out(*found, value);
  }
  NOT_USED(GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**))
  NOT_USED(GetIterator(ICoreWebView2HttpHeadersCollectionIterator**))

 private:
  // Linear scan comparing names case-insensitively with _wcsicmp. It returns the value of the
  // first header that matches, or null.
  const std::wstring* find(LPCWSTR name) const {
    for (const auto& [key, value] : headers_) {
      if (_wcsicmp(key.c_str(), name) == 0) return &value;
    }
    return nullptr;
  }
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  // A null reason or a null header block becomes an empty string, so a response made without
  // headers still has an empty, non-null collection.
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : content_(content),
        status_(status),
        reason_(reason == nullptr ? L"" : reason),
        headers_(make_com_object<ICoreWebView2HttpResponseHeaders, ResponseHeaders>(
            headers == nullptr ? L"" : headers)) {}
  // The content may be null when none was given; the caller then receives null together with S_OK.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (content == nullptr) return E_POINTER;
    *content = content_.Get();
    if (*content != nullptr) (*content)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    content_ = content;
    return S_OK;
  }
  // headers_ is set in the constructor and is never replaced, so it is non-null here. The caller
  // gets its own reference.
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    if (headers == nullptr) return E_POINTER;
    *headers = headers_.Get();
    (*headers)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return hand_out(reason_, reason);
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    reason_ = reason == nullptr ? L"" : reason;
    return S_OK;
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  ComPtr<ICoreWebView2HttpResponseHeaders> headers_;
};

// Request with a fixed URI and the method always reported as GET; its content and headers are not
// offered.
class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  NOT_USED(put_Uri(LPCWSTR))
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return hand_out(L"GET", method); }
  NOT_USED(put_Method(LPCWSTR))
  NOT_USED(get_Content(IStream**))
  NOT_USED(put_Content(IStream*))
  NOT_USED(get_Headers(ICoreWebView2HttpRequestHeaders**))

 private:
  std::wstring uri_;
};

// Arguments of one resource request. A handler reads the request and may set a response, which
// WebView::request reads back after the raise.
class ResourceArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(std::wstring uri)
      : request_(make_com_object<ICoreWebView2WebResourceRequest, Request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    if (request == nullptr) return E_POINTER;
    *request = request_.Get();
    (*request)->AddRef();
    return S_OK;
  }
  // The response stays null until some handler calls put_Response.
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    if (response == nullptr) return E_POINTER;
    *response = response_.Get();
    if (*response != nullptr) (*response)->AddRef();
    return S_OK;
  }
  // A later handler's put_Response replaces an earlier one, and passing null clears it.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = response;
    return S_OK;
  }
  NOT_USED(GetDeferral(ICoreWebView2Deferral**))
  HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) override {
    if (context == nullptr) return E_POINTER;
    *context = WebResourceContext::document;
    return S_OK;
  }
  const ComPtr<ICoreWebView2WebResourceResponse>& response() const { return response_; }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

// Any handler's put_Cancel sets the flag that navigate() turns into its result. A later handler
// can clear it again, because only the last value put counts.
class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  NOT_USED(get_IsUserInitiated(BOOL*))
  NOT_USED(get_IsRedirected(BOOL*))
  NOT_USED(get_RequestHeaders(ICoreWebView2HttpRequestHeaders**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (cancel == nullptr) return E_POINTER;
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  NOT_USED(get_NavigationId(UINT64*))
  BOOL cancelled() const { return cancel_; }

 private:
  std::wstring uri_;
  // FALSE until a handler cancels, so the navigation proceeds when there are no handlers.
  BOOL cancel_ = FALSE;
};

// A request counts as refused only when a handler sets Handled without supplying a new window.
// Handled with a window, or not handled at all, is not refused.
class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
    new_window_ = view;
    return S_OK;
  }
  NOT_USED(get_NewWindow(ICoreWebView2**))
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  NOT_USED(get_IsUserInitiated(BOOL*))
  NOT_USED(GetDeferral(ICoreWebView2Deferral**))
  NOT_USED(get_WindowFeatures(IUnknown**))
  BOOL refused() const { return handled_ && !new_window_; }

 private:
  std::wstring uri_;
  BOOL handled_ = FALSE;
  // Null unless some handler supplied a window; refused() tests this.
  ComPtr<ICoreWebView2> new_window_;
};

// The message is kept as the JSON text it was raised with; it is only parsed when the string form
// is asked for.
class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    return hand_out(source_, source);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return hand_out(json_, json);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    // Parses with exceptions off (the trailing false), so malformed JSON yields a discarded value
    // instead of throwing. That value and any non-string JSON both answer E_INVALIDARG. For
    // example, the JSON "\"hi\"" hands out hi, while {"a":1} fails.
    const nlohmann::json message = nlohmann::json::parse(utf8(json_), nullptr, false);
    if (!message.is_string()) return E_INVALIDARG;  // only a posted string
    // The parsed string is UTF-8 and is widened again before it is handed out.
    return hand_out(wide(message.get<std::string>()), text);
  }

 private:
  std::wstring source_;
  std::wstring json_;
};

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit NavigationCompletedArgs(BOOL success) : success_(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    if (success == nullptr) return E_POINTER;
    *success = success_;
    return S_OK;
  }
  NOT_USED(get_WebErrorStatus(WebErrorStatus*))
  NOT_USED(get_NavigationId(UINT64*))

 private:
  BOOL success_;
};

// The state starts at default_state; handlers may put a state, and permission() returns whatever
// value was put last.
class PermissionArgs final : public ComObject<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionArgs(std::wstring uri, PermissionKind kind) : uri_(std::move(uri)), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  NOT_USED(get_IsUserInitiated(BOOL*))
  HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(PermissionState state) override {
    state_ = state;
    return S_OK;
  }
  NOT_USED(GetDeferral(ICoreWebView2Deferral**))
  PermissionState state() const { return state_; }

 private:
  std::wstring uri_;
  PermissionKind kind_;
  PermissionState state_ = PermissionState::default_state;
};

// Nine BOOL settings. Each is a get/put pair over the slot of values_ chosen by the index passed
// to SETTING.
class Settings final : public ComObject<ICoreWebView2Settings> {
 public:
// Each use of the macro defines both accessors for one index. Two settings given the same index
// would share one value, so every index from 0 to 8 is used once.
#define SETTING(name, index)                                   \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    if (value == nullptr) return E_POINTER;                    \
    *value = values_[index];                                   \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    values_[index] = value;                                    \
    return S_OK;                                               \
  }
  SETTING(IsScriptEnabled, 0)
  SETTING(IsWebMessageEnabled, 1)
  SETTING(AreDefaultScriptDialogsEnabled, 2)
  SETTING(IsStatusBarEnabled, 3)
  SETTING(AreDevToolsEnabled, 4)
  SETTING(AreDefaultContextMenusEnabled, 5)
  SETTING(AreHostObjectsAllowed, 6)
  SETTING(IsZoomControlEnabled, 7)
  SETTING(IsBuiltInErrorPageEnabled, 8)
#undef SETTING

 private:
  // Sized for the nine indices used above; adding a setting means growing this array and its
  // initializer together.
  BOOL values_[9] = {TRUE, TRUE, TRUE, TRUE, TRUE,
                     TRUE, TRUE, TRUE, TRUE};  // the engine's defaults
};

}  // namespace

// Core view. The program-facing methods record into the shared ViewLog or register handlers, and
// the public methods at the end fire those handlers with argument objects.
class WebView final : public ComObject<ICoreWebView2_22> {
 public:
  // log_ is a reference, so the ViewLog must outlive this view and every reference to it.
  explicit WebView(ViewLog& log)
      : log_(log), settings_(make_com_object<ICoreWebView2Settings, Settings>()) {}

  // Every call returns the same settings object, so a value put through one reference is seen
  // through all of them.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    if (settings == nullptr) return E_POINTER;
    *settings = settings_.Get();
    (*settings)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return hand_out(source_, uri); }
  // Only records the URI as the source. No navigation events are raised; those come from
  // raise_navigation.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    // A null URI clears the source to an empty string.
    source_ = uri == nullptr ? L"" : uri;
    return S_OK;
  }
  NOT_USED(NavigateToString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return navigation_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return navigation_.remove(token);
  }
  NOT_USED(add_ContentLoading(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_ContentLoading(EventRegistrationToken))
  NOT_USED(add_SourceChanged(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_SourceChanged(EventRegistrationToken))
  NOT_USED(add_HistoryChanged(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_HistoryChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return completed_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    return completed_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                              EventRegistrationToken* token) override {
    // Frame navigations keep their own list, and navigate() chooses between the two lists by its
    // frame flag.
    return frame_navigation_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    return frame_navigation_.remove(token);
  }
  NOT_USED(add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                        EventRegistrationToken*))
  NOT_USED(remove_FrameNavigationCompleted(EventRegistrationToken))
  NOT_USED(add_ScriptDialogOpening(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_ScriptDialogOpening(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return permissions_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
    return permissions_.remove(token);
  }
  NOT_USED(add_ProcessFailed(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_ProcessFailed(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    // Each script is appended to log_.scripts, and its id is its 1-based position there written as
    // decimal text; for example, the third script added gets "3". The handler, if one is given, is
    // invoked before this returns.
    if (script == nullptr) return E_POINTER;
    log_.scripts.emplace_back(script);
    const std::wstring id = std::to_wstring(log_.scripts.size());
    if (handler != nullptr) handler->Invoke(S_OK, id.c_str());
    return S_OK;
  }
  NOT_USED(RemoveScriptToExecuteOnDocumentCreated(LPCWSTR))
  NOT_USED(ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*))
  NOT_USED(CapturePreview(CapturePreviewFormat, IStream*, IUnknown*))
  NOT_USED(Reload())
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    // The message is only recorded in log_.posted, in call order; it is not delivered to any
    // message handler.
    if (json == nullptr) return E_POINTER;
    log_.posted.emplace_back(json);
    return S_OK;
  }
  NOT_USED(PostWebMessageAsString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return messages_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return messages_.remove(token);
  }
  NOT_USED(CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*))
  NOT_USED(get_BrowserProcessId(UINT32*))
  NOT_USED(get_CanGoBack(BOOL*))
  NOT_USED(get_CanGoForward(BOOL*))
  NOT_USED(GoBack())
  NOT_USED(GoForward())
  NOT_USED(GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**))
  NOT_USED(Stop())
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return new_windows_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    return new_windows_.remove(token);
  }
  NOT_USED(add_DocumentTitleChanged(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_DocumentTitleChanged(EventRegistrationToken))
  NOT_USED(get_DocumentTitle(LPWSTR*))
  NOT_USED(AddHostObjectToScript(LPCWSTR, VARIANT*))
  NOT_USED(RemoveHostObjectFromScript(LPCWSTR))
  NOT_USED(OpenDevToolsWindow())
  NOT_USED(add_ContainsFullScreenElementChanged(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_ContainsFullScreenElementChanged(EventRegistrationToken))
  NOT_USED(get_ContainsFullScreenElement(BOOL*))
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return resources_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return resources_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR uri, const WebResourceContext context) override {
    // The older filter call records its kinds as the text "frame", which lets the tests tell it
    // from the newer call. The context is stored as its integer value.
    if (uri == nullptr) return E_POINTER;
    log_.filters.push_back({uri, static_cast<int>(context), L"frame"});
    return S_OK;
  }
  NOT_USED(RemoveWebResourceRequestedFilter(const LPCWSTR, const WebResourceContext))
  NOT_USED(add_WindowCloseRequested(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_WindowCloseRequested(EventRegistrationToken))
#undef PELORYN_WV2_RESERVED
#define PELORYN_WV2_RESERVED(n) NOT_USED(reserved_##n())
  PELORYN_WV2_RESERVED_61_TO_122
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, WebResourceContext context, RequestSourceKinds kinds) override {
    // The kinds are logged as their decimal value, for example a kinds value of 3 is stored as
    // "3".
    if (uri == nullptr) return E_POINTER;
    log_.filters.push_back(
        {uri, static_cast<int>(context), std::to_wstring(static_cast<std::uint32_t>(kinds))});
    return S_OK;
  }
  NOT_USED(RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR, WebResourceContext,
                                                                  RequestSourceKinds))

  // ---- the engine's side ----
  HRESULT request(ICoreWebView2Environment*, LPCWSTR uri,
                  ICoreWebView2WebResourceResponse** response) {
    *response = nullptr;
    // A URI is served only if it matches the uri pattern of some logged filter; each filter's
    // context and kinds play no part in the match.
    bool filtered = false;
    // || short-circuits, so once one pattern has matched, the remaining patterns are not tried.
    for (const auto& filter : log_.filters) filtered = filtered || glob_matches(filter.uri, uri);
    // S_FALSE with *response left null means no filter matched and no handler ran.
    if (!filtered) return S_FALSE;
    auto args = make_com_object<ResourceArgs, ResourceArgs>(uri);
    // The view itself is passed as the event's sender.
    resources_.raise(static_cast<ICoreWebView2*>(this), args.Get());
    // Handlers ran but none left a response, which also gives S_FALSE. A caller can tell an
    // answered request only by S_OK.
    if (!args->response()) return S_FALSE;
    *response = args->response().Get();
    (*response)->AddRef();
    return S_OK;
  }
  // Raises on the frame list or the main-frame list and returns TRUE when the navigation may
  // proceed, that is, when no handler left Cancel set. With no handlers registered it returns
  // TRUE.
  BOOL navigate(LPCWSTR uri, BOOL frame) {
    auto args = make_com_object<NavigationArgs, NavigationArgs>(uri);
    (frame ? frame_navigation_ : navigation_).raise(static_cast<ICoreWebView2*>(this), args.Get());
    return !args->cancelled();
  }
  // Returns TRUE only when the handlers marked the request handled without giving it a window.
  BOOL new_window(LPCWSTR uri) {
    auto args = make_com_object<NewWindowArgs, NewWindowArgs>(uri);
    new_windows_.raise(static_cast<ICoreWebView2*>(this), args.Get());
    return args->refused();
  }
  void navigation_completed(BOOL success) {
    auto args = make_com_object<NavigationCompletedArgs, NavigationCompletedArgs>(success);
    completed_.raise(static_cast<ICoreWebView2*>(this), args.Get());
  }
  // Returns default_state when no handler puts a state; otherwise it returns the last state put.
  PermissionState permission(LPCWSTR uri, PermissionKind kind) {
    auto args = make_com_object<PermissionArgs, PermissionArgs>(uri, kind);
    permissions_.raise(static_cast<ICoreWebView2*>(this), args.Get());
    return args->state();
  }
  void message(LPCWSTR source, LPCWSTR json) {
    auto args = make_com_object<MessageArgs, MessageArgs>(source, json);
    messages_.raise(static_cast<ICoreWebView2*>(this), args.Get());
  }

 private:
  // Shared with whoever called make_controller; filters, scripts and posted messages are recorded
  // here.
  ViewLog& log_;
  ComPtr<ICoreWebView2Settings> settings_;
  // The last URI given to Navigate; it starts empty.
  std::wstring source_;
  HandlerList<ICoreWebView2NavigationStartingEventHandler> navigation_;
  HandlerList<ICoreWebView2NavigationStartingEventHandler> frame_navigation_;
  HandlerList<ICoreWebView2NewWindowRequestedEventHandler> new_windows_;
  HandlerList<ICoreWebView2WebMessageReceivedEventHandler> messages_;
  HandlerList<ICoreWebView2WebResourceRequestedEventHandler> resources_;
  HandlerList<ICoreWebView2NavigationCompletedEventHandler> completed_;
  HandlerList<ICoreWebView2PermissionRequestedEventHandler> permissions_;
};

namespace {

// Controller that owns the view and holds its visibility, bounds, parent window and background
// colour as plain values. It gives up the view on Close.
class Controller final : public ComObject<ICoreWebView2Controller2> {
 public:
  Controller(HWND parent, ComPtr<WebView> view) : parent_(parent), view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    if (visible == nullptr) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    visible_ = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    return S_OK;
  }
  NOT_USED(get_ZoomFactor(double*))
  NOT_USED(put_ZoomFactor(double))
  NOT_USED(add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_ZoomFactorChanged(EventRegistrationToken))
  NOT_USED(SetBoundsAndZoomFactor(RECT, double))
  NOT_USED(MoveFocus(MoveFocusReason))
  NOT_USED(add_MoveFocusRequested(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_MoveFocusRequested(EventRegistrationToken))
  NOT_USED(add_GotFocus(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_GotFocus(EventRegistrationToken))
  NOT_USED(add_LostFocus(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_LostFocus(EventRegistrationToken))
  NOT_USED(add_AcceleratorKeyPressed(IUnknown*, EventRegistrationToken*))
  NOT_USED(remove_AcceleratorKeyPressed(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
    parent_ = parent;
    return S_OK;
  }
  // Position is not tracked, so this call simply succeeds.
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  // Drops only the controller's reference. Afterwards get_CoreWebView2 answers E_UNEXPECTED, while
  // any reference held elsewhere keeps the view alive.
  HRESULT STDMETHODCALLTYPE Close() override {
    view_.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    if (view == nullptr) return E_POINTER;
    if (!view_) return E_UNEXPECTED;
    *view = static_cast<ICoreWebView2*>(view_.Get());
    (*view)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) override {
    if (color == nullptr) return E_POINTER;
    *color = color_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) override {
    // Only alpha 0 or 255 is taken; for example, a = 128 is refused and the previous colour stays.
    if (color.a != 0 && color.a != 255)
      return E_INVALIDARG;  // the engine takes opaque or clear only
    color_ = color;
    return S_OK;
  }

 private:
  HWND parent_;
  ComPtr<WebView> view_;
  // The view starts visible, and the bounds start as an empty rectangle.
  BOOL visible_ = TRUE;
  RECT bounds_{};
  // Starts fully opaque, with every channel at 255.
  Color color_{255, 255, 255, 255};
};

}  // namespace

// Builds one WebView on log, hands it out through view as ICoreWebView2, and moves the same object
// into the new controller, so both refer to one view.
ComPtr<ICoreWebView2Controller> make_controller(HWND parent, ViewLog& log,
                                                ComPtr<ICoreWebView2>& view) {
  auto made = make_com_object<WebView, WebView>(log);
  // Assigned before the move below, while made still holds the object.
  view = static_cast<ICoreWebView2*>(made.Get());
  return make_com_object<ICoreWebView2Controller, Controller>(parent, std::move(made));
}

namespace {

// Casts without any check, so view must be one that make_controller produced.
WebView& ours(ICoreWebView2* view) { return *static_cast<WebView*>(view); }

}  // namespace

// Each raise_* function forwards to the matching engine-side method of the WebView.
HRESULT raise_resource_request(ICoreWebView2* view, ICoreWebView2Environment* environment,
                               LPCWSTR uri, ICoreWebView2WebResourceResponse** response) {
  return ours(view).request(environment, uri, response);
}
BOOL raise_navigation(ICoreWebView2* view, LPCWSTR uri, BOOL frame) {
  return ours(view).navigate(uri, frame);
}
BOOL raise_new_window(ICoreWebView2* view, LPCWSTR uri) { return ours(view).new_window(uri); }
void raise_web_message(ICoreWebView2* view, LPCWSTR source, LPCWSTR json) {
  ours(view).message(source, json);
}
void raise_navigation_completed(ICoreWebView2* view, BOOL success) {
  ours(view).navigation_completed(success);
}
PermissionState raise_permission_request(ICoreWebView2* view, LPCWSTR uri, PermissionKind kind) {
  return ours(view).permission(uri, kind);
}

// Null reason or headers are accepted and become empty.
ComPtr<ICoreWebView2WebResourceResponse> make_response(IStream* content, int status, LPCWSTR reason,
                                                       LPCWSTR headers) {
  return make_com_object<ICoreWebView2WebResourceResponse, Response>(content, status, reason,
                                                                     headers);
}

}  // namespace peloryn::shell::win32::wv2::stand_in
