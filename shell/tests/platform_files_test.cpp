// The platform's new-file write on a real temporary folder: a name that is
// taken, by a file or by anything else, is never written through.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "peloryn/shell/platform.h"

namespace peloryn::shell {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the system temp directory. A random suffix keeps parallel or
// leftover runs from sharing it.
class PlatformFiles : public ::testing::Test {
 protected:
  PlatformFiles()
      : folder_(fs::temp_directory_path() /
                ("peloryn-files-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(folder_);
  }
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  ~PlatformFiles() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  PlatformFiles(const PlatformFiles&) = delete;
  PlatformFiles& operator=(const PlatformFiles&) = delete;

  fs::path folder_;
};

// "(none)" stands for an unreadable or absent file, so it is never mistaken for an empty one.
std::string content_of(const fs::path& path) { return read_file(path).value_or("(none)"); }

TEST_F(PlatformFiles, ANewFileIsWrittenWholeAndATakenNameStaysAsItWas) {
  struct Case {
    const char* where;  // in the test's folder
    std::function<void(const fs::path&)> before;
    bool written;
    std::function<void(const fs::path&)> check;
  };
  // Big enough that a write cut short would show up as a content mismatch in the "free" case.
  const std::string text(70000, 'x');  // more than one write of most systems
  const auto nothing = [](const fs::path&) {};
  // Only the free name is written. A name held by a file, an empty file or a folder is left
  // unchanged, and a missing parent folder is not created.
  const std::vector<Case> cases = {
      {"free", nothing, true, [&](const fs::path& path) { EXPECT_EQ(content_of(path), text); }},
      {"file", [](const fs::path& path) { std::ofstream(path) << "mine"; }, false,
       [](const fs::path& path) { EXPECT_EQ(content_of(path), "mine"); }},
      {"empty file", [](const fs::path& path) { std::ofstream{path}; }, false,
       [](const fs::path& path) { EXPECT_EQ(content_of(path), ""); }},
      {"folder", [](const fs::path& path) { fs::create_directory(path); }, false,
       [](const fs::path& path) { EXPECT_TRUE(fs::is_empty(path)); }},
      {"missing folder/file", nothing, false,
       [](const fs::path& path) { EXPECT_FALSE(fs::exists(path.parent_path())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const fs::path path = folder_ / c.where;
    // Sets up what already holds the name before the write is tried.
    c.before(path);
    const Status written = write_new_file(path, text);
    EXPECT_EQ(written.ok(), c.written);
    // A refused write must also explain itself with a non-empty message.
    if (!written.ok()) {
      EXPECT_FALSE(written.error().empty());
    }
    c.check(path);
  }
}

}  // namespace
}  // namespace peloryn::shell
