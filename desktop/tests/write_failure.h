#pragma once
// The text of a failed settings write: the file it names, then the
// system's reason. The reason's wording is the system's own (a file where a
// folder should be reads "Not a directory" on Linux and "No such file or
// directory" on Windows), so only its presence is held.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

namespace peloryn::testing {

inline ::testing::Matcher<const std::string&> write_failure_of(const std::filesystem::path& file) {
  const std::string prefix = "could not write " + file.string() + ": ";
  return ::testing::AllOf(::testing::StartsWith(prefix),
                          ::testing::SizeIs(::testing::Gt(prefix.size())));
}

}  // namespace peloryn::testing
