#pragma once
// What the engine's interfaces are built from: interface identifiers written
// as text and turned into GUIDs at compile time, the 32-bit enums, the colour
// and the event token, and a QueryInterface that reads an interface's own
// identifier.

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <eventtoken.h>

#include <cstdint>
#include <type_traits>

namespace peloryn::shell::win32::wv2 {

using Microsoft::WRL::ComPtr;

namespace detail {

constexpr unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  throw "not a hexadecimal digit";  // only ever evaluated at compile time
}

constexpr std::uint32_t hex_at(const char* text, int from, int digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < digits; ++i) value = value * 16 + hex_digit(text[from + i]);
  return value;
}

}  // namespace detail

// "B96D755E-0319-4E92-A296-23436F46A1FC" (no braces) as a GUID.
consteval GUID guid(const char (&text)[37]) {
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw "malformed GUID";
  GUID id{};
  id.Data1 = detail::hex_at(text, 0, 8);
  id.Data2 = static_cast<unsigned short>(detail::hex_at(text, 9, 4));
  id.Data3 = static_cast<unsigned short>(detail::hex_at(text, 14, 4));
  id.Data4[0] = static_cast<unsigned char>(detail::hex_at(text, 19, 2));
  id.Data4[1] = static_cast<unsigned char>(detail::hex_at(text, 21, 2));
  for (int i = 0; i < 6; ++i)
    id.Data4[2 + i] = static_cast<unsigned char>(detail::hex_at(text, 24 + 2 * i, 2));
  return id;
}

// The identifier of an interface: T::iid for the engine's, declared here.
template <class T>
const GUID& iid_of() {
  if constexpr (std::is_same_v<T, IUnknown>) {
    return IID_IUnknown;
  } else {
    return T::iid;
  }
}

// Asks `from` for the interface T.
template <class T>
HRESULT query(IUnknown* from, ComPtr<T>& to) {
  if (from == nullptr) return E_POINTER;
  return from->QueryInterface(iid_of<T>(), reinterpret_cast<void**>(to.ReleaseAndGetAddressOf()));
}

// The engine's enums are 32 bits wide.
enum class WebResourceContext : std::int32_t { all = 0, document = 1, other = 16 };
enum class RequestSourceKinds : std::uint32_t { none = 0, document = 0x1, all = 0xFFFFFFFFu };
enum class PermissionKind : std::int32_t {
  unknown = 0,
  microphone = 1,
  camera = 2,
  geolocation = 3,
  notifications = 4,
  autoplay = 9
};
enum class PermissionState : std::int32_t { default_state = 0, allow = 1, deny = 2 };
enum class MoveFocusReason : std::int32_t { programmatic = 0, next = 1, previous = 2 };
enum class WebErrorStatus : std::int32_t { unknown = 0 };
enum class CapturePreviewFormat : std::int32_t { png = 0, jpeg = 1 };

// Field order A, R, G, B; passed by value.
struct Color {
  BYTE a;
  BYTE r;
  BYTE g;
  BYTE b;
};
static_assert(sizeof(Color) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);

}  // namespace peloryn::shell::win32::wv2
