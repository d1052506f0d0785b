#pragma once
// A file handle closed when it goes out of scope.

#include <windows.h>

#include <memory>

namespace peloryn::shell {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// CreateFileW answers INVALID_HANDLE_VALUE, not null, for a failure.
inline bool is_open(const UniqueHandle& handle) {
  return handle && handle.get() != INVALID_HANDLE_VALUE;
}

}  // namespace peloryn::shell
