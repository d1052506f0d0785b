/*
 * Shows a desktop toast through WinRT and, when a toast fails, lets a fallback such as a balloon
 * take over. try_toast first registers the app ID's display name and icon once per object, then
 * takes the notifier for the app ID. If the user's setting turns toasts off it returns false;
 * otherwise it builds the toast XML, loads it into a document and shows it. show and show_toast
 * differ only on failure: show_toast reports the failure, while show hands a failed toast to the
 * fallback but not one that was turned off.
 */
#include "desktop/toasts.h"

#include <windows.h>

#include <cstdio>

#include "desktop/com_ref.h"
#include "desktop/text.h"
#include "desktop/toast_interfaces.h"

namespace peloryn::shell::win32 {

namespace {

std::wstring escaped(std::string_view text) {
  std::wstring out;
  // Text is widened first, and each XML special character is replaced by its entity, so a < b & c
  // becomes a &lt; b &amp; c.
  for (const wchar_t c : widen(text)) {
    switch (c) {
      case L'&':
        out += L"&amp;";
        break;
      case L'<':
        out += L"&lt;";
        break;
      case L'>':
        out += L"&gt;";
        break;
      case L'"':
        out += L"&quot;";
        break;
      case L'\'':
        out += L"&apos;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string hresult_text(HRESULT result) {
  char text[16];
  // The 0x prefix and eight hex digits take 11 of the 16 characters, the null included.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

Error failed(std::string_view step, HRESULT result) {
  return Error{std::string(step) + " failed (" + hresult_text(result) + ")"};
}

// WinRT on the calling thread for as long as this lives; a thread that
// has its apartment already keeps it.
class WinRtThread {
 public:
  WinRtThread() : result_(RoInitialize(RO_INIT_MULTITHREADED)) {}
  ~WinRtThread() {
    // Only a successful RoInitialize is balanced here, including S_FALSE on a thread already in
    // the multithreaded apartment.
    if (SUCCEEDED(result_)) RoUninitialize();
  }
  WinRtThread(const WinRtThread&) = delete;
  WinRtThread& operator=(const WinRtThread&) = delete;
  // RPC_E_CHANGED_MODE means the thread already has another apartment; WinRT still works there,
  // and this object does not uninitialize it.
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

template <class T>
HRESULT factory_of(const wchar_t* class_name, const GUID& iid, ComRef<T>& out) {
  const WinRtString name(class_name);
  // If creating the class-name string failed, its result is returned unchanged.
  if (FAILED(name.created())) return name.created();
  return RoGetActivationFactory(name.get(), iid, out.put_void());
}

Result<ComRef<toast::IXmlDocument>> load_document(const std::wstring& xml) {
  const WinRtString name(toast::XML_DOCUMENT_CLASS);
  ComRef<IInspectable> instance;
  HRESULT result = RoActivateInstance(name.get(), instance.put());
  if (FAILED(result)) return failed("making the toast document", result);
  ComRef<toast::IXmlDocumentIO> loader;
  // The same instance is queried twice: once as the loader, and once as the document the toast
  // factory takes.
  if (FAILED(result = instance.query(toast::IID_XML_DOCUMENT_IO, loader))) {
    return failed("reading the toast document", result);
  }
  const WinRtString text(xml);
  if (FAILED(result = loader->LoadXml(text.get())))
    return failed("loading the toast document", result);
  ComRef<toast::IXmlDocument> document;
  if (FAILED(result = instance.query(toast::IID_XML_DOCUMENT, document))) {
    return failed("reading the toast document", result);
  }
  return document;
}

void set_expand_string(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  // Written as REG_EXPAND_SZ and sized in bytes, including the terminating null.
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_EXPAND_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::wstring toast_xml(std::string_view title, std::string_view body) {
  // Uses the generic template with the title and body as two text lines and no sound; both are
  // escaped, so a title of A & B gives <text>A &amp; B</text>.
  return L"<toast><visual><binding template=\"ToastGeneric\"><text>" + escaped(title) +
         L"</text><text>" + escaped(body) +
         L"</text></binding></visual><audio silent=\"true\"/></toast>";
}

ToastNotifications::ToastNotifications(std::wstring app_id, std::wstring display_name,
                                       std::optional<std::filesystem::path> icon, Fallback fallback)
    : app_id_(std::move(app_id)),
      display_name_(std::move(display_name)),
      icon_(std::move(icon)),
      fallback_(std::move(fallback)) {}

void ToastNotifications::register_app_id() {
  // The per-user key under Software\Classes\AppUserModelId is named by the app ID; IconUri is
  // written only when an icon was given.
  const std::wstring key = L"Software\\Classes\\AppUserModelId\\" + app_id_;
  set_expand_string(key, L"DisplayName", display_name_);
  if (icon_) set_expand_string(key, L"IconUri", icon_->wstring());
}

Status ToastNotifications::show_toast(std::string_view title, std::string_view body) {
  auto shown = try_toast(title, body);
  if (!shown) return Error{shown.error()};
  if (!shown.value()) return Error{"toasts are turned off for " + narrow(app_id_)};
  return {};
}

Result<bool> ToastNotifications::try_toast(std::string_view title, std::string_view body) {
  // call_once runs the registration once per object, even when toasts are shown from several
  // threads at once.
  std::call_once(registered_, [this] { register_app_id(); });
  const WinRtThread thread;
  if (!thread.usable()) return failed("starting WinRT", thread.result());

  ComRef<toast::IToastNotificationManagerStatics> manager;
  HRESULT result = factory_of(toast::MANAGER_CLASS, toast::IID_MANAGER_STATICS, manager);
  if (FAILED(result)) return failed("activating the toast manager", result);
  ComRef<toast::IToastNotifier> notifier;
  const WinRtString app_id(app_id_);
  if (FAILED(result = manager->CreateToastNotifierWithId(app_id.get(), notifier.put()))) {
    return failed("making the toast notifier", result);
  }
  int setting = toast::SETTING_ENABLED;
  // A setting that cannot be read counts as enabled; any value other than enabled answers false
  // instead of an error.
  if (SUCCEEDED(notifier->get_Setting(&setting)) && setting != toast::SETTING_ENABLED) return false;
  auto document = load_document(toast_xml(title, body));
  if (!document) return Error{document.error()};
  ComRef<toast::IToastNotificationFactory> factory;
  if (FAILED(result =
                 factory_of(toast::NOTIFICATION_CLASS, toast::IID_NOTIFICATION_FACTORY, factory))) {
    return failed("activating the toast class", result);
  }
  ComRef<toast::IToastNotification> toast;
  if (FAILED(result = factory->CreateToastNotification(document.value().get(), toast.put()))) {
    return failed("making the toast", result);
  }
  if (FAILED(result = notifier->Show(toast.get()))) return failed("showing the toast", result);
  return true;
}

Status ToastNotifications::show(std::string_view title, std::string_view body) {
  const auto toast = try_toast(title, body);
  // Toasts that the user or a policy turned off are not brought back as
  // balloons.
  if (toast && !toast.value()) return Error{"toasts are turned off for " + narrow(app_id_)};
  // A shown toast succeeds; a failed one is returned as it is when there is no fallback.
  if (toast || !fallback_) return toast ? Status{} : Status{Error{toast.error()}};
  const Status balloon = fallback_(title, body);
  if (balloon) return {};
  // When the fallback fails too, both messages are joined with "; ".
  return Error{toast.error() + "; " + balloon.error()};
}

}  // namespace peloryn::shell::win32
