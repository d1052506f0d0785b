// A stand-in for the system's toast classes, registered in the test prefix
// as the activatable classes of the toast manager, the toast and the XML
// document. A toast that is shown is written to the file that
// PELORYN_TEST_TOAST_LOG names, one line each: the application id, a tab,
// the toast's XML.

#include <activation.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/toast_interfaces.h"

namespace {

using namespace peloryn::shell::win32::toast;

// Stands in for the system's toast classes. DllGetActivationFactory hands out one of three
// factories by class name. The document factory makes a Document that keeps the text given to
// LoadXml, the toast factory copies that text into a Toast, and the manager factory makes a
// Notifier for an application id. Notifier::Show appends the id and the toast's XML to the log,
// and get_Setting reads its answer from the environment. The objects share Object's reference
// counting and IInspectable answers. Each one casts the interface pointers it is given back to
// this DLL's own classes, so only objects made here can be passed between them.
constexpr GUID IID_UNKNOWN = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// These ids and the interface ids from the header are the ones each find compares against.
constexpr GUID IID_INSPECTABLE = {
    0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};
constexpr GUID IID_ACTIVATION_FACTORY = {
    0x00000035, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Copies the characters using the length the HSTRING reports, not a terminator, so embedded nulls
// are kept. A null buffer gives an empty text.
std::wstring text_of(HSTRING string) {
  UINT32 length = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(string, &length);
  return raw == nullptr ? std::wstring() : std::wstring(raw, length);
}

// Converts with two calls: the first, with no buffer, returns the byte count, and the second fills
// a string of exactly that size (L"é" gives 2 bytes). Empty text returns before any conversion is
// asked for a length of zero.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), count,
                      nullptr, nullptr);
  return out;
}

// Reference counting and the IInspectable answers shared by every object;
// each object names the interfaces it answers for. The objects are made
// with new and end themselves at their last Release, as COM objects do.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  // Virtual, so the delete this in Release destroys the most derived class along with its strings.
  virtual ~Object() = default;

  // The class's find decides which pointer answers. On success the count goes up, because the
  // caller now owns a reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = find(iid);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // Returns the count after the decrement. At zero the object deletes itself, so nothing may touch
  // it after that.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // Reports an empty list of interface ids.
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  // Returns the pointer for iid, or nullptr, which QueryInterface turns into E_NOINTERFACE.
  virtual void* find(REFIID iid) = 0;
  // With several interface bases, each base has its own IInspectable, so a plain conversion of
  // this would be ambiguous. First names the one base whose pointer answers for both base ids.
  template <class First>
  void* base_for(REFIID iid) {
    if (IsEqualGUID(iid, IID_UNKNOWN) || IsEqualGUID(iid, IID_INSPECTABLE))
      return static_cast<First*>(this);
    return nullptr;
  }

 private:
  // Starts at one: the reference of whoever made the object with new. The factories hand that
  // reference to their callers without an AddRef.
  std::atomic<ULONG> references_{1};
};

class Document final : public Object<IXmlDocumentIO, IXmlDocument> {
 public:
  // Keeps the text only; nothing is parsed, so any string is accepted.
  HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) override {
    xml_ = text_of(xml);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveToFileAsync(void*, void**) override { return E_NOTIMPL; }
  const std::wstring& xml() const { return xml_; }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_XML_DOCUMENT_IO)) return static_cast<IXmlDocumentIO*>(this);
    if (IsEqualGUID(iid, IID_XML_DOCUMENT)) return static_cast<IXmlDocument*>(this);
    return base_for<IXmlDocumentIO>(iid);
  }
  std::wstring xml_;
};

class Toast final : public Object<IToastNotification> {
 public:
  // The XML is copied when the toast is made, so a later LoadXml on the document leaves the toast
  // as it was.
  explicit Toast(std::wstring xml) : xml_(std::move(xml)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ExpirationTime(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExpirationTime(void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Dismissed(void*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_Dismissed(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Activated(void*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_Activated(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Failed(void*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_Failed(INT64) override { return E_NOTIMPL; }
  const std::wstring& xml() const { return xml_; }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_NOTIFICATION)) return static_cast<IToastNotification*>(this);
    return base_for<IToastNotification>(iid);
  }
  std::wstring xml_;
};

class Notifier final : public Object<IToastNotifier> {
 public:
  explicit Notifier(std::wstring app_id) : app_id_(std::move(app_id)) {}
  HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) override {
    // Both the log path and a notification are required. Without either, Show returns E_FAIL and
    // writes nothing.
    const char* log = std::getenv("PELORYN_TEST_TOAST_LOG");
    if (notification == nullptr || log == nullptr) return E_FAIL;
    // Appending in binary mode adds one line per toast and writes "\n" as a single byte. Closing
    // after each line lets a reader see it complete.
    FILE* file = std::fopen(log, "ab");
    if (file == nullptr) return E_FAIL;
    // The cast holds only for toasts made by this DLL's ToastFactory. The line is the id, a tab,
    // the XML and a newline, all in UTF-8.
    const std::string line =
        utf8(app_id_) + "\t" + utf8(static_cast<Toast*>(notification)->xml()) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Hide(IToastNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Setting(int* setting) override {
    // Unset gives SETTING_ENABLED. Otherwise the number is used as is: "2" gives 2, and text that
    // is no number gives 0.
    const char* refused = std::getenv("PELORYN_TEST_TOAST_SETTING");
    *setting = refused == nullptr ? SETTING_ENABLED : std::atoi(refused);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddToSchedule(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveFromSchedule(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void**) override { return E_NOTIMPL; }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_NOTIFIER)) return static_cast<IToastNotifier*>(this);
    return base_for<IToastNotifier>(iid);
  }
  std::wstring app_id_;
};

class ManagerFactory final : public Object<IActivationFactory, IToastNotificationManagerStatics> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id,
                                                      IToastNotifier** notifier) override {
    *notifier = new Notifier(text_of(app_id));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTemplateContent(int, IXmlDocument**) override { return E_NOTIMPL; }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_ACTIVATION_FACTORY)) return static_cast<IActivationFactory*>(this);
    if (IsEqualGUID(iid, IID_MANAGER_STATICS))
      return static_cast<IToastNotificationManagerStatics*>(this);
    return base_for<IActivationFactory>(iid);
  }
};

class ToastFactory final : public Object<IActivationFactory, IToastNotificationFactory> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                    IToastNotification** out) override {
    // content must be a Document made by DocumentFactory, since its XML is read through a cast.
    if (content == nullptr) return E_POINTER;
    *out = new Toast(static_cast<Document*>(content)->xml());
    return S_OK;
  }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_ACTIVATION_FACTORY)) return static_cast<IActivationFactory*>(this);
    if (IsEqualGUID(iid, IID_NOTIFICATION_FACTORY))
      return static_cast<IToastNotificationFactory*>(this);
    return base_for<IActivationFactory>(iid);
  }
};

class DocumentFactory final : public Object<IActivationFactory> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** out) override {
    *out = static_cast<IXmlDocumentIO*>(new Document());
    return S_OK;
  }

 private:
  void* find(REFIID iid) override {
    if (IsEqualGUID(iid, IID_ACTIVATION_FACTORY)) return static_cast<IActivationFactory*>(this);
    return base_for<IActivationFactory>(iid);
  }
};

}  // namespace

// Compares the class name with the three names from the header. Each match makes a new factory
// whose single reference goes to the caller. Any other name clears the out pointer and returns
// CLASS_E_CLASSNOTAVAILABLE.
extern "C" __declspec(dllexport) HRESULT WINAPI
    DllGetActivationFactory(HSTRING class_id, IActivationFactory** factory) {
  const std::wstring name = text_of(class_id);
  if (name == MANAGER_CLASS) {
    *factory = new ManagerFactory();
  } else if (name == NOTIFICATION_CLASS) {
    *factory = new ToastFactory();
  } else if (name == XML_DOCUMENT_CLASS) {
    *factory = new DocumentFactory();
  } else {
    *factory = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return S_OK;
}

// Answers S_FALSE every time, so the DLL is not unloaded on this request.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
