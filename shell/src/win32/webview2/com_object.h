#pragma once
// Reference counting and QueryInterface for the COM objects the program
// hands to the engine (its handlers and its options object), and handlers
// made from a callable.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "interfaces.h"

namespace peloryn::shell::win32::wv2 {

// An object implementing the interfaces `Interfaces...` (and the ones they
// derive from). It lives as long as a reference to it does; it is made only
// through make_com_object.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    (void)(answer<Interfaces>(wanted, out) || ...);
    if (*out == nullptr && wanted == IID_IUnknown) *out = first_interface();
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) std::unique_ptr<const ComObject>(this);  // the last reference ends it
    return left;
  }

 protected:
  ComObject() = default;

 public:
  virtual ~ComObject() = default;

 private:
  template <class Interface, class Asked>
  bool answer_chain(REFIID wanted, void** out) {
    if (wanted == Asked::iid) {
      *out = static_cast<Asked*>(static_cast<Interface*>(this));
      return true;
    }
    using Base = typename base_interface<Asked>::type;
    if constexpr (std::is_same_v<Base, IUnknown>) {
      return false;
    } else {
      return answer_chain<Interface, Base>(wanted, out);
    }
  }
  template <class Interface>
  bool answer(REFIID wanted, void** out) {
    return answer_chain<Interface, Interface>(wanted, out);
  }
  template <class First, class...>
  struct FirstOf {
    using type = First;
  };
  IUnknown* first_interface() { return static_cast<typename FirstOf<Interfaces...>::type*>(this); }

  std::atomic<ULONG> references_{1};
};

// The one reference to a new T.
template <class Interface, class T, class... Args>
ComPtr<Interface> make_com_object(Args&&... args) {
  Interface* created = std::make_unique<T>(std::forward<Args>(args)...).release();
  // mingw-w64's ComPtr::Attach takes a reference of its own, so the new
  // object's first reference is handed over by hand.
  ComPtr<Interface> held(created);
  created->Release();
  return held;
}

template <class Interface, class Method>
class CallbackHandler;

// A handler whose Invoke calls `callback` with Invoke's arguments.
template <class Interface, class... Args>
class CallbackHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface> {
 public:
  using Callback = std::function<HRESULT(Args...)>;
  explicit CallbackHandler(Callback callback) : callback_(std::move(callback)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return callback_ ? callback_(args...) : S_OK;
  }

 private:
  Callback callback_;
};

template <class Interface, class Callable>
ComPtr<Interface> make_handler(Callable callable) {
  using Handler = CallbackHandler<Interface, decltype(&Interface::Invoke)>;
  return make_com_object<Interface, Handler>(typename Handler::Callback(std::move(callable)));
}

}  // namespace peloryn::shell::win32::wv2
