// The declared interfaces against the engine's tables: every identifier,
// and the vtable slot of every method the program calls or implements. A
// method declared out of place would call the wrong function on a user's
// machine; here it fails.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "webview2/interfaces.h"

namespace peloryn::shell::win32::wv2 {
namespace {

// Formats a GUID as uppercase hex without braces, in groups of 8, 4, 4, 4 and 12 digits, the last
// two taken from Data4. That is 36 characters plus the terminator, within 40.
std::string text_of(const GUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// A pointer to a virtual member function holds 1 + the byte offset of its
// vtable entry (the Itanium C++ ABI that GCC uses on every target).
template <class Member>
long slot_of(Member member) {
  // An Itanium member pointer is two words: the function address or vtable offset, then the this
  // adjustment. The assert stops the build where that layout does not hold.
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t raw[2];
  // memcpy reads the member pointer's bits without casting between unrelated types.
  std::memcpy(raw, &member, sizeof raw);
  // An even first word is a plain function address, which has no vtable slot.
  if ((raw[0] & 1) == 0) return -1;  // not virtual
  // With 8-byte pointers, Release at slot 2 has first word 1 + 16 = 17, and (17 - 1) / 8 = 2.
  return static_cast<long>((raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// One row per interface: the name for failure messages, the GUID the header declares, and the text
// it must format to.
struct IidCase {
  const char* name;
  GUID declared;
  const char* table;  // from the engine's interface tables
};

// Expands to a row's first two fields from one type name, so a row cannot print one type's name
// beside another type's identifier.
#define DECLARED(type) #type, type::iid

// Table strings are uppercase and braceless to match text_of exactly; a lowercase digit would fail
// even when the value is right.
const IidCase IIDS[] = {
    {DECLARED(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
     "4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D"},
    {DECLARED(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
     "6C4819F3-C9B7-4260-8127-C9F5BDE7F68C"},
    {DECLARED(ICoreWebView2WebMessageReceivedEventHandler), "57213F19-00E6-49FA-8E07-898EA01ECBD2"},
    {DECLARED(ICoreWebView2WebResourceRequestedEventHandler),
     "AB00B74C-15F1-4646-80E8-E76341D25D71"},
    {DECLARED(ICoreWebView2NavigationStartingEventHandler), "9ADBE429-F36D-432B-9DDC-F8881FBD76E3"},
    {DECLARED(ICoreWebView2NavigationCompletedEventHandler),
     "D33A35BF-1C49-4F98-93AB-006E0533FE1C"},
    {DECLARED(ICoreWebView2NewWindowRequestedEventHandler), "D4C185FE-C81C-4989-97AF-2D3FA7AB5651"},
    {DECLARED(ICoreWebView2PermissionRequestedEventHandler),
     "15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD"},
    {DECLARED(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler),
     "B99369F3-9B11-47B5-BC6F-8E7895FCEA17"},
    {DECLARED(ICoreWebView2ExecuteScriptCompletedHandler), "49511172-CC67-4BCA-9923-137112F4C4CC"},
    {DECLARED(ICoreWebView2Environment), "B96D755E-0319-4E92-A296-23436F46A1FC"},
    {DECLARED(ICoreWebView2EnvironmentOptions), "2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5"},
    {DECLARED(ICoreWebView2Controller), "4D00C0D1-9434-4EB6-8078-8697A560334F"},
    {DECLARED(ICoreWebView2Controller2), "C979903E-D4CA-4228-92EB-47EE3FA96EAB"},
    {DECLARED(ICoreWebView2), "76ECEACB-0462-4D94-AC83-423A6793775E"},
    {DECLARED(ICoreWebView2_22), "DB75DFC7-A857-4632-A398-6969DDE26C0A"},
    {DECLARED(ICoreWebView2Settings), "E562E4F0-D7FA-43AC-8D71-C05150499F00"},
    {DECLARED(ICoreWebView2WebResourceRequestedEventArgs), "453E667F-12C7-49D4-BE6D-DDBE7956F57A"},
    {DECLARED(ICoreWebView2WebResourceRequest), "97055CD4-512C-4264-8B5F-E3F446CEA6A5"},
    {DECLARED(ICoreWebView2WebResourceResponse), "AAFCC94F-FA27-48FD-97DF-830EF75AAEC9"},
    {DECLARED(ICoreWebView2HttpResponseHeaders), "03C5FF5A-9B45-4A88-881C-89A9F328619C"},
    {DECLARED(ICoreWebView2HttpRequestHeaders), "E86CAC0E-5523-465C-B536-8FB9FC8C8C60"},
    {DECLARED(ICoreWebView2HttpHeadersCollectionIterator), "0702FC30-F43B-47BB-AB52-A42CB552AD9F"},
    {DECLARED(ICoreWebView2WebMessageReceivedEventArgs), "0F99A40C-E962-4207-9E92-E3D542EFF849"},
    {DECLARED(ICoreWebView2NavigationStartingEventArgs), "5B495469-E119-438A-9B18-7604F25F2E49"},
    {DECLARED(ICoreWebView2NavigationCompletedEventArgs), "30D68B7D-20D9-4752-A9CA-EC8448FBB5C1"},
    {DECLARED(ICoreWebView2NewWindowRequestedEventArgs), "34ACB11C-FC37-4418-9132-F9C21D1EAFB9"},
    {DECLARED(ICoreWebView2PermissionRequestedEventArgs), "973AE2EF-FF18-4894-8FB2-3C758F046810"},
    {DECLARED(ICoreWebView2Deferral), "C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0"},
};

TEST(InterfaceLayout, EveryDeclaredIdentifierIsTheTablesOne) {
  for (const auto& entry : IIDS) {
    // The row's name is streamed so a failure names the interface whose declared identifier
    // differs.
    EXPECT_EQ(text_of(entry.declared), entry.table) << entry.name;
  }
}

// guid must work in a constant expression.
TEST(InterfaceLayout, TheIdentifierTextIsReadDigitByDigit) {
  // Each field of the GUID comes from its own place in the text.
  constexpr GUID id = guid("01234567-89AB-CDEF-0123-456789ABCDEF");
  // Data4 takes the last two text groups in order across the hyphen, so 0123 and 456789ABCDEF give
  // the bytes 01 23 45 67 89 AB CD EF.
  EXPECT_EQ(id.Data1, 0x01234567ul);
  EXPECT_EQ(id.Data2, 0x89AB);
  EXPECT_EQ(id.Data3, 0xCDEF);
  const unsigned char rest[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(id.Data4, rest, 8), 0);
}

// One row per method: its label, the slot measured from the header's declaration, and the slot it
// must occupy.
struct SlotCase {
  const char* method;
  long declared;
  long table;
};

// Takes a member pointer to the declared method, so the slot comes from the header's declaration
// order, counting inherited slots.
#define SLOT(type, method, table) \
  { #type "::" #method, slot_of(&type::method), table }

// Slots count from the start of the whole vtable, bases included. IUnknown takes 0 to 2, so an
// interface's first own method directly on IUnknown is 3. Controller2's first own method is 26,
// right after Controller's last at 25.
const SlotCase SLOTS[] = {
    // the reading of the slots itself
    SLOT(IUnknown, AddRef, 1),
    SLOT(IUnknown, Release, 2),
    // handlers: Invoke right after IUnknown
    SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2WebResourceRequestedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke, 3),
    SLOT(ICoreWebView2NavigationCompletedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2PermissionRequestedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2ExecuteScriptCompletedHandler, Invoke, 3),
    // environment and the options the program implements
    SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
    SLOT(ICoreWebView2Environment, CreateWebResourceResponse, 4),
    SLOT(ICoreWebView2Environment, get_BrowserVersionString, 5),
    SLOT(ICoreWebView2Environment, remove_NewBrowserVersionAvailable, 7),
    SLOT(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
    SLOT(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
    SLOT(ICoreWebView2EnvironmentOptions, get_Language, 5),
    SLOT(ICoreWebView2EnvironmentOptions, put_Language, 6),
    SLOT(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
    SLOT(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion, 8),
    SLOT(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount, 9),
    SLOT(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
    // controller
    SLOT(ICoreWebView2Controller, put_IsVisible, 4),
    SLOT(ICoreWebView2Controller, get_Bounds, 5),
    SLOT(ICoreWebView2Controller, put_Bounds, 6),
    SLOT(ICoreWebView2Controller, put_ZoomFactor, 8),
    SLOT(ICoreWebView2Controller, MoveFocus, 12),
    SLOT(ICoreWebView2Controller, put_ParentWindow, 22),
    SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23),
    SLOT(ICoreWebView2Controller, Close, 24),
    SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
    SLOT(ICoreWebView2Controller2, get_DefaultBackgroundColor, 26),
    SLOT(ICoreWebView2Controller2, put_DefaultBackgroundColor, 27),
    // the web view
    SLOT(ICoreWebView2, get_Settings, 3),
    SLOT(ICoreWebView2, get_Source, 4),
    SLOT(ICoreWebView2, Navigate, 5),
    SLOT(ICoreWebView2, add_NavigationStarting, 7),
    SLOT(ICoreWebView2, remove_NavigationStarting, 8),
    SLOT(ICoreWebView2, add_NavigationCompleted, 15),
    SLOT(ICoreWebView2, remove_NavigationCompleted, 16),
    SLOT(ICoreWebView2, add_FrameNavigationStarting, 17),
    SLOT(ICoreWebView2, add_PermissionRequested, 23),
    SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
    SLOT(ICoreWebView2, ExecuteScript, 29),
    SLOT(ICoreWebView2, PostWebMessageAsJson, 32),
    SLOT(ICoreWebView2, PostWebMessageAsString, 33),
    SLOT(ICoreWebView2, add_WebMessageReceived, 34),
    SLOT(ICoreWebView2, remove_WebMessageReceived, 35),
    SLOT(ICoreWebView2, add_NewWindowRequested, 44),
    SLOT(ICoreWebView2, remove_NewWindowRequested, 45),
    SLOT(ICoreWebView2, add_WebResourceRequested, 55),
    SLOT(ICoreWebView2, remove_WebResourceRequested, 56),
    SLOT(ICoreWebView2, AddWebResourceRequestedFilter, 57),
    SLOT(ICoreWebView2, RemoveWebResourceRequestedFilter, 58),
    SLOT(ICoreWebView2, remove_WindowCloseRequested, 60),
    SLOT(ICoreWebView2_22, AddWebResourceRequestedFilterWithRequestSourceKinds, 123),
    SLOT(ICoreWebView2_22, RemoveWebResourceRequestedFilterWithRequestSourceKinds, 124),
    // settings
    SLOT(ICoreWebView2Settings, put_IsScriptEnabled, 4),
    SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled, 6),
    SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
    SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
    SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
    SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
    SLOT(ICoreWebView2Settings, put_AreHostObjectsAllowed, 16),
    SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
    SLOT(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled, 20),
    // web resources
    SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Request, 3),
    SLOT(ICoreWebView2WebResourceRequestedEventArgs, put_Response, 5),
    SLOT(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral, 6),
    SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_ResourceContext, 7),
    SLOT(ICoreWebView2WebResourceRequest, get_Uri, 3),
    SLOT(ICoreWebView2WebResourceRequest, get_Method, 5),
    SLOT(ICoreWebView2WebResourceRequest, get_Headers, 9),
    SLOT(ICoreWebView2WebResourceResponse, get_Content, 3),
    SLOT(ICoreWebView2WebResourceResponse, get_Headers, 5),
    SLOT(ICoreWebView2WebResourceResponse, get_StatusCode, 6),
    SLOT(ICoreWebView2WebResourceResponse, get_ReasonPhrase, 8),
    SLOT(ICoreWebView2HttpResponseHeaders, AppendHeader, 3),
    SLOT(ICoreWebView2HttpResponseHeaders, Contains, 4),
    SLOT(ICoreWebView2HttpResponseHeaders, GetHeader, 5),
    SLOT(ICoreWebView2HttpResponseHeaders, GetIterator, 7),
    SLOT(ICoreWebView2HttpRequestHeaders, GetHeader, 3),
    SLOT(ICoreWebView2HttpRequestHeaders, Contains, 5),
    SLOT(ICoreWebView2HttpRequestHeaders, GetIterator, 8),
    SLOT(ICoreWebView2HttpHeadersCollectionIterator, GetCurrentHeader, 3),
    SLOT(ICoreWebView2HttpHeadersCollectionIterator, get_HasCurrentHeader, 4),
    SLOT(ICoreWebView2HttpHeadersCollectionIterator, MoveNext, 5),
    // event arguments
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson, 4),
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_Cancel, 7),
    SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_NavigationId, 9),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, 4),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_NavigationId, 5),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, 3),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow, 4),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Handled, 7),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures, 10),
    SLOT(ICoreWebView2PermissionRequestedEventArgs, get_Uri, 3),
    SLOT(ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind, 4),
    SLOT(ICoreWebView2PermissionRequestedEventArgs, put_State, 7),
    SLOT(ICoreWebView2PermissionRequestedEventArgs, GetDeferral, 8),
    SLOT(ICoreWebView2Deferral, Complete, 3),
};

// A method that is not virtual reads as -1, so it fails against any table slot.
TEST(InterfaceLayout, EveryUsedMethodSitsInItsTableSlot) {
  for (const auto& entry : SLOTS) {
    EXPECT_EQ(entry.declared, entry.table) << entry.method;
  }
}

// These types are passed by value through the interfaces, so each size must match the engine's.
// Color's a at offset 0 and b at 3 pin the order of its four bytes.
TEST(InterfaceLayout, ValuesPassedByValueHaveTheEnginesSizes) {
  EXPECT_EQ(sizeof(Color), 4u);
  EXPECT_EQ(offsetof(Color, a), 0u);
  EXPECT_EQ(offsetof(Color, b), 3u);
  // EventRegistrationToken is passed by value to every remove_ method in the slot table, so its
  // 8-byte size is pinned too.
  EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
  EXPECT_EQ(sizeof(WebResourceContext), 4u);
  EXPECT_EQ(sizeof(RequestSourceKinds), 4u);
  EXPECT_EQ(sizeof(PermissionState), 4u);
  EXPECT_EQ(sizeof(BOOL), 4u);
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
