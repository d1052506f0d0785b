/*
 * ComRef owns one COM reference, released on reset, reassignment or destruction; moving hands it
 * over, and copies are refused. put empties the slot for a call that writes a new reference into
 * it, and query fills another ComRef through QueryInterface. WinRtString owns an HSTRING made from
 * a view and keeps the creation's HRESULT for the caller to check.
 */
#pragma once
// Owning references to COM objects and WinRT strings.

#include <string_view>
#include <utility>

#include <windows.h>

#include <winstring.h>

namespace peloryn::shell::win32 {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For a call that hands out a reference.
  T** put() {
    // Any held reference is released first; a call writing into a non-empty slot would otherwise
    // leak it.
    reset();
    return &object_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    // The pointer is cleared before Release is called, so this ComRef never releases the same
    // object twice.
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }

  // QueryInterface for another of the object's interfaces.
  template <class U>
  HRESULT query(const GUID& iid, ComRef<U>& out) const {
    if (object_ == nullptr) return E_POINTER;
    return object_->QueryInterface(iid, out.put_void());
  }

 private:
  T* object_ = nullptr;
};

class WinRtString {
 public:
  explicit WinRtString(std::wstring_view text) {
    created_ = WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &string_);
  }
  ~WinRtString() {
    if (string_ != nullptr) WindowsDeleteString(string_);
  }
  WinRtString(const WinRtString&) = delete;
  WinRtString& operator=(const WinRtString&) = delete;

  HSTRING get() const { return string_; }
  HRESULT created() const { return created_; }

 private:
  HSTRING string_ = nullptr;
  HRESULT created_ = E_FAIL;
};

}  // namespace peloryn::shell::win32
