#pragma once
// COM on the calling thread as a single-threaded apartment, which the
// engine requires of the thread that creates and uses its objects.

#include "peloryn/result.h"

namespace peloryn::shell::win32::wv2 {

class ComApartment {
 public:
  // Fails when the thread is already a multithreaded apartment.
  static Result<ComApartment> enter();
  ComApartment(ComApartment&& other) noexcept : entered_(other.entered_) { other.entered_ = false; }
  ComApartment& operator=(ComApartment&&) = delete;
  ComApartment(const ComApartment&) = delete;
  ~ComApartment();

 private:
  ComApartment() : entered_(true) {}
  bool entered_;
};

}  // namespace peloryn::shell::win32::wv2
