// The program's own COM objects: one reference when made, gone with the
// last, and QueryInterface answering exactly their interfaces.

#include <gtest/gtest.h>

#include "webview2/com_object.h"
#include "webview2/environment_options.h"

namespace peloryn::shell::win32::wv2 {
namespace {

// Counts live Probe objects: the constructor adds one and the destructor removes one. Zero after a
// scope shows that the last Release deleted the object.
int g_alive = 0;  // objects of the probe below

// Implements two unrelated interfaces so that QueryInterface can be checked across them. Every
// interface method returns E_NOTIMPL, since only reference counting and lookup are exercised.
class Probe final : public ComObject<ICoreWebView2Controller2, ICoreWebView2Deferral> {
 public:
  Probe() { ++g_alive; }
  ~Probe() override { --g_alive; }
#define PROBE_NOT_USED(signature) \
  HRESULT STDMETHODCALLTYPE signature override { return E_NOTIMPL; }
  PROBE_NOT_USED(get_IsVisible(BOOL*))
  PROBE_NOT_USED(put_IsVisible(BOOL))
  PROBE_NOT_USED(get_Bounds(RECT*))
  PROBE_NOT_USED(put_Bounds(RECT))
  PROBE_NOT_USED(get_ZoomFactor(double*))
  PROBE_NOT_USED(put_ZoomFactor(double))
  PROBE_NOT_USED(add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*))
  PROBE_NOT_USED(remove_ZoomFactorChanged(EventRegistrationToken))
  PROBE_NOT_USED(SetBoundsAndZoomFactor(RECT, double))
  PROBE_NOT_USED(MoveFocus(MoveFocusReason))
  PROBE_NOT_USED(add_MoveFocusRequested(IUnknown*, EventRegistrationToken*))
  PROBE_NOT_USED(remove_MoveFocusRequested(EventRegistrationToken))
  PROBE_NOT_USED(add_GotFocus(IUnknown*, EventRegistrationToken*))
  PROBE_NOT_USED(remove_GotFocus(EventRegistrationToken))
  PROBE_NOT_USED(add_LostFocus(IUnknown*, EventRegistrationToken*))
  PROBE_NOT_USED(remove_LostFocus(EventRegistrationToken))
  PROBE_NOT_USED(add_AcceleratorKeyPressed(IUnknown*, EventRegistrationToken*))
  PROBE_NOT_USED(remove_AcceleratorKeyPressed(EventRegistrationToken))
  PROBE_NOT_USED(get_ParentWindow(HWND*))
  PROBE_NOT_USED(put_ParentWindow(HWND))
  PROBE_NOT_USED(NotifyParentWindowPositionChanged())
  PROBE_NOT_USED(Close())
  PROBE_NOT_USED(get_CoreWebView2(ICoreWebView2**))
  PROBE_NOT_USED(get_DefaultBackgroundColor(Color*))
  PROBE_NOT_USED(put_DefaultBackgroundColor(Color))
  PROBE_NOT_USED(Complete())
#undef PROBE_NOT_USED
};

// AddRef followed by Release leaves the count unchanged, and Release returns the new count. For
// example, with one reference AddRef makes 2 and Release returns 1.
ULONG references_of(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(ComObject, StartsWithOneReferenceAndEndsWithTheLast) {
  {
    auto probe = make_com_object<ICoreWebView2Controller2, Probe>();
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(references_of(probe.Get()), 1u);
    ComPtr<ICoreWebView2Deferral> other;
    // The successful query adds a reference held by other, so the count is 2 until the block ends.
    ASSERT_EQ(query(probe.Get(), other), S_OK);
    EXPECT_EQ(references_of(probe.Get()), 2u);
  }
  // Both smart pointers released their references at the end of the block; zero live probes shows
  // the object was deleted.
  EXPECT_EQ(g_alive, 0);
}

TEST(ComObject, AnswersItsInterfacesTheirBasesAndIUnknownOnly) {
  auto probe = make_com_object<ICoreWebView2Controller2, Probe>();
  struct Asked {
    const char* name;
    GUID iid;
    bool answered;
  };
  const Asked asked[] = {
      {"Controller2", ICoreWebView2Controller2::iid, true},
      {"Controller (its base)", ICoreWebView2Controller::iid, true},
      {"Deferral", ICoreWebView2Deferral::iid, true},
      {"IUnknown", IID_IUnknown, true},
      {"ICoreWebView2", ICoreWebView2::iid, false},
      {"EnvironmentOptions", ICoreWebView2EnvironmentOptions::iid, false},
  };
  for (const auto& a : asked) {
    // out starts non-null, so a refused query must actively clear it.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT result = probe->QueryInterface(a.iid, &out);
    EXPECT_EQ(result, a.answered ? S_OK : E_NOINTERFACE) << a.name;
    EXPECT_EQ(out != nullptr, a.answered) << a.name;
    // Each successful query added a reference, released here so the counts stay balanced for the
    // identity check below.
    if (out != nullptr) static_cast<IUnknown*>(out)->Release();
  }
  // The same object behind every interface: IUnknown is one pointer.
  ComPtr<IUnknown> one;
  ComPtr<IUnknown> two;
  ComPtr<ICoreWebView2Deferral> deferral;
  ASSERT_EQ(query(probe.Get(), deferral), S_OK);
  ASSERT_EQ(query(probe.Get(), one), S_OK);
  // two is reached from the deferral interface and one from the controller, so equal pointers show
  // the same identity behind both.
  ASSERT_EQ(query(deferral.Get(), two), S_OK);
  EXPECT_EQ(one.Get(), two.Get());
}

TEST(ComObject, AHandlerInvokesItsCallableWithTheArguments) {
  HRESULT seen = S_OK;
  // Starts non-null so the check below proves the handler passed the null argument through.
  ICoreWebView2Environment* seen_environment = reinterpret_cast<ICoreWebView2Environment*>(1);
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](HRESULT result, ICoreWebView2Environment* environment) {
        seen = result;
        seen_environment = environment;
        return E_ABORT;
      });
  // The callable's return value becomes the handler's result.
  EXPECT_EQ(handler->Invoke(E_FAIL, nullptr), E_ABORT);
  EXPECT_EQ(seen, E_FAIL);
  EXPECT_EQ(seen_environment, nullptr);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(query(handler.Get(), unknown), S_OK);
  // The handler and unknown each hold one reference.
  EXPECT_EQ(references_of(handler.Get()), 2u);
}

TEST(EnvironmentOptions, HandsOutCoTaskCopiesAndKeepsWhatIsPut) {
  auto options = make_environment_options({L"--a --b", L"", L"143.0.3650.58"});
  LPWSTR value = nullptr;
  ASSERT_EQ(options->get_AdditionalBrowserArguments(&value), S_OK);
  EXPECT_STREQ(value, L"--a --b");
  // Each getter hands out a fresh CoTaskMem copy, which the caller frees with CoTaskMemFree.
  CoTaskMemFree(value);
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&value), S_OK);
  EXPECT_STREQ(value, L"143.0.3650.58");
  CoTaskMemFree(value);
  ASSERT_EQ(options->put_Language(L"de-DE"), S_OK);
  ASSERT_EQ(options->get_Language(&value), S_OK);
  EXPECT_STREQ(value, L"de-DE");
  CoTaskMemFree(value);
  // A null out-pointer is answered with E_POINTER.
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
  // sso starts TRUE, so the getter must actively write FALSE.
  BOOL sso = TRUE;
  ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso), S_OK);
  EXPECT_FALSE(sso);
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
