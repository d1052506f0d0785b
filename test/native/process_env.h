#pragma once
// What a native test asks of its own process, in the same words on every
// system: how a process that std::abort ended looks to a death test, and
// setting or removing an environment variable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>

namespace peloryn::testing {

// SIGABRT on POSIX systems; the Windows C runtime ends with exit code 3.
inline auto aborted() {
#ifdef _WIN32
  return ::testing::ExitedWithCode(3);
#else
  return ::testing::KilledBySignal(SIGABRT);
#endif
}

// A death test's expected standard error, an extended regular expression
// searched in it, as GoogleTest matches on POSIX systems; its Windows form
// knows a simpler syntax only, and the Windows C runtime writes CR LF.
// A closing bracket or brace is literal in an extended expression; the
// standard library refuses it escaped, as GoogleTest's patterns write it.
inline ::testing::Matcher<const std::string&> stderr_matches(std::string pattern) {
  for (const char* escaped : {"\\]", "\\}"}) {
    for (auto at = pattern.find(escaped); at != std::string::npos; at = pattern.find(escaped, at)) {
      pattern.erase(at, 1);
    }
  }
  return ::testing::Truly([pattern = std::move(pattern)](const std::string& text) {
    std::string lines;
    for (const char c : text) {
      if (c != '\r') lines += c;
    }
    return std::regex_search(lines, std::regex(pattern, std::regex::extended));
  });
}

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// On Windows an empty value removes the variable.
inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace peloryn::testing
