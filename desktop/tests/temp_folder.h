#pragma once
// A fresh folder under the system's temporary folder, removed with its
// content when the test is done, and a whole-file reader for checks.
//
// A death test's child on Windows is the test program started again for
// that one test, and it must find the folders its parent reads: the name
// is made of a run marker that the child inherits through the environment,
// the test's name and the folder's place among the test's folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace peloryn::testing {

class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("peloryn-test-" + run_marker() + "-" + test_name() + "-" + std::to_string(place()));
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  static std::string run_marker() {
    static const std::string marker = [] {
      const char* inherited = std::getenv("PELORYN_TEST_RUN");
      if (inherited != nullptr && *inherited != '\0') return std::string(inherited);
      std::random_device random;
      const std::string made = std::to_string(random()) + std::to_string(random());
#ifdef _WIN32
      _putenv_s("PELORYN_TEST_RUN", made.c_str());
#else
      ::setenv("PELORYN_TEST_RUN", made.c_str(), 1);
#endif
      return made;
    }();
    return marker;
  }

  static std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "outside";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }

  // 1 for the test's first folder, 2 for its second, ...
  static int place() {
    static std::string last_test;
    static int count = 0;
    const std::string test = test_name();
    if (test != last_test) {
      last_test = test;
      count = 0;
    }
    return ++count;
  }

  std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace peloryn::testing
