#pragma once
// A file that the test holds open for reading, as another program would
// while the program replaces it. On Windows the handle shares reading,
// writing and deletion, as readers that let a file be replaced do (and as
// the program's own readers do); elsewhere it is a plain open stream.

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fstream>
#endif

namespace peloryn::testing {

class HeldOpen {
 public:
  explicit HeldOpen(const std::filesystem::path& path)
#ifdef _WIN32
      : handle_(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
#else
      : stream_(path, std::ios::binary)
#endif
  {
  }
  ~HeldOpen() {
#ifdef _WIN32
    if (is_open()) CloseHandle(handle_);
#endif
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  bool is_open() const {
#ifdef _WIN32
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return stream_.is_open();
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  std::ifstream stream_;
#endif
};

}  // namespace peloryn::testing
