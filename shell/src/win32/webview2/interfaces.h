/*
 * Gives the program typed access to the engine's COM objects without the engine's own headers.
 * Each struct is an abstract class whose vtable the engine's object must match. IUnknown's
 * QueryInterface, AddRef and Release take slots 0 to 2, and a struct derived from another
 * continues after its base's last slot. Every struct carries a compile-time iid, read by iid_of
 * and query, and by ComObject when the engine asks the program's handlers or options object for an
 * interface. base_interface, at the end, tells ComObject's QueryInterface walk which base
 * identifiers a derived interface answers as well.
 */
#pragma once
// The engine's COM interfaces that the program uses, declared by hand: the
// virtual functions of each struct are its vtable slots, so their order is
// the interface's method order and must never change. Methods the program
// does not call keep their place with their parameter types; handler types
// the program never implements are passed as IUnknown*. Every method is
// __stdcall and returns an HRESULT.

#include "com_basics.h"

namespace peloryn::shell::win32::wv2 {

// These are declared ahead because methods name them in parameters before their definitions below,
// as get_CoreWebView2 does with ICoreWebView2; only pointers to them appear, so incomplete types
// are enough there.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2Deferral;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;

// ---- handlers, implemented by the program: slot 3 is Invoke ----

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // guid() is consteval, so a misplaced dash or a non-hex character in the text stops the build
  // instead of yielding a wrong identifier at run time.
  static constexpr GUID iid = guid("4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D");
  // make_handler reads this signature through decltype(&Interface::Invoke), so the callable it
  // wraps must accept exactly an HRESULT and an ICoreWebView2Environment* and return an HRESULT.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                           ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("6C4819F3-C9B7-4260-8127-C9F5BDE7F68C");
  // Invoke is declared first so that it lands on slot 3, right after IUnknown's three methods,
  // whatever its parameter list.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID iid = guid("57213F19-00E6-49FA-8E07-898EA01ECBD2");
  // sender arrives as a typed ICoreWebView2*, so a callback can call the view's methods on it
  // without a query.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("AB00B74C-15F1-4646-80E8-E76341D25D71");
  // Both pointers are in-parameters borrowed for the call; by COM's rules, a callback that keeps
  // one past Invoke must AddRef it, for example by holding it in a ComPtr.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID iid = guid("9ADBE429-F36D-432B-9DDC-F8881FBD76E3");
  // add_NavigationStarting and add_FrameNavigationStarting both take this handler type, so one
  // callback shape serves both registrations.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr GUID iid = guid("D33A35BF-1C49-4F98-93AB-006E0533FE1C");
  // add_NavigationCompleted and add_FrameNavigationCompleted share this handler type in the same
  // way.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("D4C185FE-C81C-4989-97AF-2D3FA7AB5651");
  // Whatever Invoke returns goes back to the engine; a CallbackHandler whose std::function is
  // empty answers S_OK without doing anything.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD");
  // args exposes both get_State and put_State, so the callback both reads and writes the same
  // object it is passed.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("B99369F3-9B11-47B5-BC6F-8E7895FCEA17");
  // id is only borrowed for the call; a callback that may later pass it to
  // RemoveScriptToExecuteOnDocumentCreated must copy it into a string of its own.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("49511172-CC67-4BCA-9923-137112F4C4CC");
  // result_json is likewise borrowed: it is JSON text that the callback has to copy or parse
  // before returning.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR result_json) = 0;
};

// ---- environment and its options ----

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID iid = guid("B96D755E-0319-4E92-A296-23436F46A1FC");
  // The controller is not an out-parameter: it arrives through the handler's Invoke with a second
  // HRESULT, so a caller has to check both this call's result and the one Invoke receives.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // headers is a single LPCWSTR and content an IStream*; the created response comes back through
  // the last parameter as a reference the caller owns under COM's out-parameter rule.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
      IStream* content, int status_code, LPCWSTR reason_phrase, LPCWSTR headers,
      ICoreWebView2WebResourceResponse** response) = 0;                             // 4
  // Under COM's rule for LPWSTR out-parameters, the callee allocates the string and the caller
  // frees it with CoTaskMemFree, the same rule EnvironmentOptions' getters keep toward the
  // runtime.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(IUnknown* handler, EventRegistrationToken* token) = 0;  // 6
  // Each remove_ takes, by value, the 8-byte token its add_ wrote, a size com_basics.h asserts;
  // throughout these interfaces, each add_ is followed directly by its remove_.
  virtual HRESULT STDMETHODCALLTYPE
  remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;  // 7
};

// Implemented by the program; the options interfaces do not derive from
// each other.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The program's EnvironmentOptions answers this iid; since base_interface has no specialization
  // for it, a QueryInterface on that object answers only this identifier and IID_IUnknown.
  static constexpr GUID iid = guid("2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5");
  // The runtime calls these getters and frees what they return; it passes borrowed strings to the
  // setters, which copy them.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;      // 3
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;      // 4
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                        // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                        // 6
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;  // 8
  // BOOL is a 32-bit int, not C++ bool, so the flag crosses the slot at the width the engine
  // expects.
  virtual HRESULT STDMETHODCALLTYPE
  get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE
  put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;  // 10
};

// ---- controller ----

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID iid = guid("4D00C0D1-9434-4EB6-8078-8697A560334F");
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;    // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;     // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;        // 5
  // put_Bounds takes the RECT itself, four LONGs by value, while get_Bounds writes one through a
  // pointer; the two declarations must not be made alike.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;         // 6
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;  // 7
  // The zoom factor crosses as a double: by value in put_ZoomFactor and through a pointer in
  // get_ZoomFactor; SetBoundsAndZoomFactor at slot 11 passes bounds and factor in one call.
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler,
                                                          EventRegistrationToken* token) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE
  remove_ZoomFactorChanged(EventRegistrationToken token) = 0;                                // 10
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;  // 11
  // MoveFocusReason is declared as a 32-bit enum class, so it is passed in this slot exactly as an
  // int32 would be.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;                   // 12
  virtual HRESULT STDMETHODCALLTYPE
  add_MoveFocusRequested(IUnknown* handler, EventRegistrationToken* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE
  remove_MoveFocusRequested(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler,
                                                 EventRegistrationToken* token) = 0;    // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler,
                                                  EventRegistrationToken* token) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(IUnknown* handler, EventRegistrationToken* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE
  remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;                // 20
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;          // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;           // 22
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;     // 23
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                 // 24
  // The view comes back with a reference the caller owns; ICoreWebView2 is completed only further
  // down, which the forward declaration above allows for a pointer.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;  // 25
};

// Because it derives from the controller, its own two methods take slots 26 and 27, right after
// get_CoreWebView2 at 25; its base_interface specialization below lets a walk from this iid reach
// the plain controller's.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  static constexpr GUID iid = guid("C979903E-D4CA-4228-92EB-47EE3FA96EAB");
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) = 0;  // 26
  // Color passes as its four bytes in A, R, G, B order, so {255, 0, 0, 0} is opaque black and {0,
  // 255, 255, 255} is white with an alpha of zero.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;   // 27
};

// ---- the web view ----

struct ICoreWebView2 : IUnknown {
  // The base view's 58 methods fill slots 3 to 60; ICoreWebView2_22 continues after them through
  // reserved entries.
  static constexpr GUID iid = guid("76ECEACB-0462-4D94-AC83-423A6793775E");
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;                  // 6
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE
  remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler,
                                                       EventRegistrationToken* token) = 0;    // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler,
                                                      EventRegistrationToken* token) = 0;    // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler,
                                                       EventRegistrationToken* token) = 0;    // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE
  remove_NavigationCompleted(EventRegistrationToken token) = 0;  // 16
  // This takes the same handler interface as add_NavigationStarting at slot 7; the frame and
  // main-document registrations differ only in slot and token.
  virtual HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                              EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE
  remove_FrameNavigationStarting(EventRegistrationToken token) = 0;  // 18
  // This likewise reuses the completed handler of slot 15, each registration with its own token.
  virtual HRESULT STDMETHODCALLTYPE
  add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                               EventRegistrationToken* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE
  remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE
  add_ScriptDialogOpening(IUnknown* handler, EventRegistrationToken* token) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE
  remove_ScriptDialogOpening(EventRegistrationToken token) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                          EventRegistrationToken* token) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE
  remove_PermissionRequested(EventRegistrationToken token) = 0;  // 24
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(IUnknown* handler,
                                                      EventRegistrationToken* token) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
  // The script's id reaches the program only through the handler's Invoke, not through an
  // out-parameter of this call.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;        // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;  // 28
  // ExecuteScript likewise has no out-parameter: the script's outcome comes back as the JSON text
  // the completion handler receives.
  virtual HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script,
                ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  // CapturePreviewFormat is 32 bits wide like the other enums, which keeps format at int size in
  // this slot.
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(CapturePreviewFormat format, IStream* stream,
                                                   IUnknown* handler) = 0;     // 30
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                              // 31
  // Both posting methods take one LPCWSTR and differ only in slot, 32 for JSON text and 33 for a
  // plain string.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;    // 32
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;  // 33
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) = 0;  // 34
  virtual HRESULT STDMETHODCALLTYPE
  remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method,
                                                               LPCWSTR parameters_json,
                                                               IUnknown* handler) = 0;  // 36
  // The browser process id comes out as a UINT32, the width the slot writes.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;               // 37
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) = 0;                       // 38
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) = 0;                    // 39
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                       // 40
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                    // 41
  virtual HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR event_name, IUnknown** receiver) = 0;  // 42
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                   // 43
  virtual HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) = 0;  // 44
  virtual HRESULT STDMETHODCALLTYPE
  remove_NewWindowRequested(EventRegistrationToken token) = 0;  // 45
  virtual HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(IUnknown* handler, EventRegistrationToken* token) = 0;  // 46
  virtual HRESULT STDMETHODCALLTYPE
  remove_DocumentTitleChanged(EventRegistrationToken token) = 0;                               // 47
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;                      // 48
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;  // 49
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;              // 50
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                                  // 51
  virtual HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(IUnknown* handler,
                                       EventRegistrationToken* token) = 0;  // 52
  virtual HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;            // 53
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) = 0;  // 54
  virtual HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) = 0;  // 55
  virtual HRESULT STDMETHODCALLTYPE
  remove_WebResourceRequested(EventRegistrationToken token) = 0;  // 56
  // The const on the two by-value parameters is not part of the function type, so the slot's
  // signature is the same as without it.
  virtual HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR uri,
                                const WebResourceContext context) = 0;  // 57
  // This takes the same uri and context pair as slot 57.
  virtual HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                   const WebResourceContext context) = 0;  // 58
  virtual HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(IUnknown* handler, EventRegistrationToken* token) = 0;  // 59
  virtual HRESULT STDMETHODCALLTYPE
  remove_WindowCloseRequested(EventRegistrationToken token) = 0;  // 60
};

// ICoreWebView2_2 ... ICoreWebView2_21 add slots 61 to 122, none of which the
// program calls: they are held by reserved entries so that ICoreWebView2_22's
// own methods land on 123 and 124.
// The formatter reflows these lists differently on each pass.
// clang-format off
#define PELORYN_WV2_RESERVED(n) virtual HRESULT STDMETHODCALLTYPE reserved_##n() = 0;
// tens##0 pastes a digit after the tens, so PELORYN_WV2_RESERVED_TEN(11) declares reserved_110 to
// reserved_119; the names must differ because two pure virtuals with one name and signature in the
// same struct would not compile.
#define PELORYN_WV2_RESERVED_TEN(tens)                                                        \
  PELORYN_WV2_RESERVED(tens##0) PELORYN_WV2_RESERVED(tens##1) PELORYN_WV2_RESERVED(tens##2) \
  PELORYN_WV2_RESERVED(tens##3) PELORYN_WV2_RESERVED(tens##4) PELORYN_WV2_RESERVED(tens##5) \
  PELORYN_WV2_RESERVED(tens##6) PELORYN_WV2_RESERVED(tens##7) PELORYN_WV2_RESERVED(tens##8) \
  PELORYN_WV2_RESERVED(tens##9)
// Slots 61 to 122, in order.
#define PELORYN_WV2_RESERVED_61_TO_122                                                        \
  PELORYN_WV2_RESERVED(61) PELORYN_WV2_RESERVED(62) PELORYN_WV2_RESERVED(63)                \
  PELORYN_WV2_RESERVED(64) PELORYN_WV2_RESERVED(65) PELORYN_WV2_RESERVED(66)                \
  PELORYN_WV2_RESERVED(67) PELORYN_WV2_RESERVED(68) PELORYN_WV2_RESERVED(69)                \
  PELORYN_WV2_RESERVED_TEN(7) PELORYN_WV2_RESERVED_TEN(8) PELORYN_WV2_RESERVED_TEN(9)       \
  PELORYN_WV2_RESERVED_TEN(10) PELORYN_WV2_RESERVED_TEN(11)                                  \
  PELORYN_WV2_RESERVED(120) PELORYN_WV2_RESERVED(121) PELORYN_WV2_RESERVED(122)
// clang-format on

struct ICoreWebView2_22 : ICoreWebView2 {
  // This reaches ICoreWebView2's methods by inheritance and answers its own iid; a runtime whose
  // object lacks the interface answers a QueryInterface for it with E_NOINTERFACE, as COM
  // requires.
  static constexpr GUID iid = guid("DB75DFC7-A857-4632-A398-6969DDE26C0A");
  // This expands to 62 entries: 61 to 69 singly (9), five groups of ten for 70 to 119 (50), then
  // 120 to 122 (3). Adding or dropping one would move the next two methods onto another method's
  // slot, and calling a reserved_ entry would run whatever engine method sits there.
  PELORYN_WV2_RESERVED_61_TO_122
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, WebResourceContext context, RequestSourceKinds kinds) = 0;  // 123
  // This takes the same uri, context and kinds triple as slot 123.
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, WebResourceContext context, RequestSourceKinds kinds) = 0;  // 124
};

// There are eighteen slots, 3 to 20, as nine get_/put_ pairs of BOOLs, each get_ before its put_.
struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID iid = guid("E562E4F0-D7FA-43AC-8D71-C05150499F00");
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;                 // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;                  // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;             // 5
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;              // 6
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;              // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;               // 10
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;              // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;               // 12
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;   // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;    // 14
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;           // 15
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;            // 16
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;            // 17
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;             // 18
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;       // 19
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;        // 20
};

// ---- web resources ----

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID iid = guid("453E667F-12C7-49D4-BE6D-DDBE7956F57A");
  // get_Request and get_Response hand out references the caller owns, while put_Response at slot 5
  // takes one the caller keeps.
  virtual HRESULT STDMETHODCALLTYPE
  get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE
  get_Response(ICoreWebView2WebResourceResponse** response) = 0;  // 4
  // The response given here is of the type the environment's CreateWebResourceResponse makes, the
  // only creator of it declared here.
  virtual HRESULT STDMETHODCALLTYPE
  put_Response(ICoreWebView2WebResourceResponse* response) = 0;                            // 5
  // GetDeferral hands out an ICoreWebView2Deferral, whose single method, Complete, sits at slot 3.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;     // 6
  // The context comes out as a 32-bit WebResourceContext; an enum class value can be any int32,
  // including values the enum does not name.
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) = 0;  // 7
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID iid = guid("97055CD4-512C-4264-8B5F-E3F446CEA6A5");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;            // 3
  virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;            // 4
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;      // 5
  virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;      // 6
  // Request content comes and goes as an IStream*; the headers object has only a getter here, no
  // put_.
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE
  get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;  // 9
};

struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID iid = guid("AAFCC94F-FA27-48FD-97DF-830EF75AAEC9");
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;   // 4
  virtual HRESULT STDMETHODCALLTYPE
  get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;             // 5
  virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) = 0;       // 6
  virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int status) = 0;        // 7
  virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* phrase) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR phrase) = 0;  // 9
};

// Response headers list AppendHeader, Contains, GetHeader, while request headers put GetHeader
// first and Contains third, so GetHeader is slot 5 here and slot 3 there; the two structs cannot
// share a base.
struct ICoreWebView2HttpResponseHeaders : IUnknown {
  static constexpr GUID iid = guid("03C5FF5A-9B45-4A88-881C-89A9F328619C");
  virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;     // 4
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;     // 5
  virtual HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name,
             ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;  // 7
};

struct ICoreWebView2HttpRequestHeaders : IUnknown {
  static constexpr GUID iid = guid("E86CAC0E-5523-465C-B536-8FB9FC8C8C60");
  // SetHeader and RemoveHeader exist only on request headers; response headers offer AppendHeader
  // instead.
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name,
             ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;         // 4
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;              // 7
  virtual HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;  // 8
};

struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
  static constexpr GUID iid = guid("0702FC30-F43B-47BB-AB52-A42CB552AD9F");
  // Name and value both come out as LPWSTRs the caller frees with CoTaskMemFree, two allocations
  // per header read.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) = 0;                // 4
  // MoveNext reports through a BOOL pointer, so its HRESULT alone cannot show whether another
  // header follows.
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) = 0;                       // 5
};

// ---- event arguments ----

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID iid = guid("0F99A40C-E962-4207-9E92-E3D542EFF849");
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                 // 3
  // Both message getters hand out strings the caller frees; the message's source URI comes through
  // get_Source at slot 3.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;      // 4
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;  // 5
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID iid = guid("5B495469-E119-438A-9B18-7604F25F2E49");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                // 3
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;     // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE
  get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;   // 6
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;      // 7
  // put_Cancel follows get_Cancel, the get-before-put order used everywhere here except in the
  // new-window args.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;       // 8
  // NavigationId is a UINT64 here and in the completed args at slot 5, the same width on both
  // sides.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;  // 9
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr GUID iid = guid("30D68B7D-20D9-4752-A9CA-EC8448FBB5C1");
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;                // 3
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* status) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;                // 5
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID iid = guid("34ACB11C-FC37-4418-9132-F9C21D1EAFB9");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                           // 3
  // put_NewWindow precedes get_NewWindow and put_Handled precedes get_Handled, the reverse of the
  // other pairs; keeping this order is what puts them on slots 4 to 7.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) = 0;             // 4
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** view) = 0;            // 5
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                      // 6
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                     // 7
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;                // 8
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 9
  // The features object comes out as IUnknown**, owned by the caller like any out-interface.
  virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** features) = 0;        // 10
};

struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
  static constexpr GUID iid = guid("973AE2EF-FF18-4894-8FB2-3C758F046810");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                           // 3
  // kind is a 32-bit PermissionKind; a value the enum does not name, such as 5, still arrives as
  // that number because an enum class can hold any int32.
  virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;                // 5
  virtual HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) = 0;              // 6
  // The state is written as a PermissionState by value, so allow, deny and default_state cross as
  // 1, 2 and 0.
  virtual HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;               // 7
  // A deferral here, as in the resource and new-window args, is an ICoreWebView2Deferral whose
  // only own method is Complete.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 8
};

struct ICoreWebView2Deferral : IUnknown {
  static constexpr GUID iid = guid("C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0");
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};

// The interface an interface derives from, for a QueryInterface that must
// also answer the base's identifier; IUnknown for the others.
template <class T>
struct base_interface {
  using type = IUnknown;
};
// Without this, ComObject's chain walk for ICoreWebView2Controller2 would stop after its own iid
// and never compare against ICoreWebView2Controller's.
template <>
struct base_interface<ICoreWebView2Controller2> {
  using type = ICoreWebView2Controller;
};
// The walk for ICoreWebView2_22 checks its iid, then ICoreWebView2's, then reaches
// base_interface<ICoreWebView2>, which is IUnknown, and stops; QueryInterface's fallback answers
// IID_IUnknown itself.
template <>
struct base_interface<ICoreWebView2_22> {
  using type = ICoreWebView2;
};

}  // namespace peloryn::shell::win32::wv2
