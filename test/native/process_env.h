#pragma once
// What a native test asks of its own process, in the same words on every
// system: how a process that std::abort ended looks to a death test, and
// setting or removing an environment variable.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace peloryn::testing {

// SIGABRT on POSIX systems; the Windows C runtime ends with exit code 3.
inline auto aborted() {
#ifdef _WIN32
  return ::testing::ExitedWithCode(3);
#else
  return ::testing::KilledBySignal(SIGABRT);
#endif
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
