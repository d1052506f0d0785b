/*
 * Gives the runtime class names, interface IDs and vtable layouts that the toast code activates
 * and calls. The names go to activation, and the IDs go to activation and QueryInterface. Each
 * struct's pure virtuals follow IInspectable's methods in the interface's own slot order, so
 * removing or reordering one would shift every later call onto the wrong method.
 */
#pragma once
// The few WinRT interfaces of Windows.UI.Notifications and
// Windows.Data.Xml.Dom that a toast needs, declared here in their vtable
// order (no SDK header declares them for this compiler). Methods that are
// never called keep their slot with untyped pointers.

#include <windows.h>

#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

namespace peloryn::shell::win32::toast {

// Activated as a factory for its static methods, which hand out the notifier.
inline constexpr const wchar_t* MANAGER_CLASS =
    L"Windows.UI.Notifications.ToastNotificationManager";
inline constexpr const wchar_t* NOTIFICATION_CLASS = L"Windows.UI.Notifications.ToastNotification";
// Activated as an instance, then queried for IXmlDocumentIO to load the text and for IXmlDocument
// to pass the document on.
inline constexpr const wchar_t* XML_DOCUMENT_CLASS = L"Windows.Data.Xml.Dom.XmlDocument";

// NotificationSetting.
inline constexpr int SETTING_ENABLED = 0;

// Each ID is passed along with the struct that the returned pointer is read as, so this pairing
// must hold for every ID below.
inline constexpr GUID IID_MANAGER_STATICS = {
    0x50AC103F, 0xD235, 0x4598, {0xBB, 0xEF, 0x98, 0xFE, 0x4D, 0x1A, 0x3A, 0xD4}};
inline constexpr GUID IID_NOTIFIER = {
    0x75927B93, 0x03F3, 0x41EC, {0x91, 0xD3, 0x6E, 0x5B, 0xAC, 0x1B, 0x38, 0xE7}};
inline constexpr GUID IID_NOTIFICATION_FACTORY = {
    0x04124B20, 0x82C6, 0x4229, {0xB1, 0x09, 0xFD, 0x9E, 0xD4, 0x66, 0x2B, 0x53}};
inline constexpr GUID IID_NOTIFICATION = {
    0x997E2675, 0x059E, 0x4E60, {0x8B, 0x06, 0x17, 0x60, 0x91, 0x7C, 0x8B, 0x80}};
inline constexpr GUID IID_XML_DOCUMENT_IO = {
    0x6CD0E74E, 0xEE65, 0x4489, {0x9E, 0xBF, 0xCA, 0x43, 0xE8, 0x7B, 0xA6, 0x37}};
inline constexpr GUID IID_XML_DOCUMENT = {
    0xF7F3A506, 0x1E87, 0x42D6, {0xBC, 0xFB, 0xB8, 0xC8, 0x09, 0xFA, 0x54, 0x94}};

// The document a toast shows; only passed on, never called.
struct IXmlDocument : IInspectable {};

// LoadXml parses the toast text into the same object that is later queried as IXmlDocument.
struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, void* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(void* file, void** operation) = 0;
};

// No method is called through this interface, since the toast is only passed to Show; its event
// removers take the 64-bit registration token.
struct IToastNotification : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(void* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(void** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Dismissed(void* handler, void* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Activated(void* handler, void* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Activated(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Failed(void* handler, void* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Failed(INT64 token) = 0;
};

struct IToastNotificationFactory : IInspectable {
  // Takes the loaded document and returns a new toast; this is the only factory method declared.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                            IToastNotification** notification) = 0;
};

struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* notification) = 0;
  // Writes one of the NotificationSetting values, which the caller compares with SETTING_ENABLED.
  virtual HRESULT STDMETHODCALLTYPE get_Setting(int* setting) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSchedule(void* scheduled) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(void* scheduled) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void** list) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  // Called with the registered app ID, so toasts are attributed to that ID.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id,
                                                              IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int type, IXmlDocument** content) = 0;
};

}  // namespace peloryn::shell::win32::toast
