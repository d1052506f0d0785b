#pragma once
// Unrecoverable errors: a broken invariant or a failed start-up step. The
// installed hook runs, then the process ends at once; nothing unwinds.

#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace peloryn::shell {

struct FatalInfo {
  std::optional<std::string> message;  // none for an error without a text
  std::source_location location;
  // A fixed lead-in, the source position "file:line:column", then ":", a line
  // break and the message when there is one.
  std::string description() const;
};

using FatalHook = std::function<void(const FatalInfo&)>;

[[noreturn]] void fatal(std::string message,
                        std::source_location location = std::source_location::current());
[[noreturn]] void fatal_without_message(
    std::source_location location = std::source_location::current());

// The hook in force; the default one writes the description to stderr.
FatalHook take_fatal_hook();
void set_fatal_hook(FatalHook hook);

// Sends exceptions that nothing caught (std::terminate) down the same path.
void route_uncaught_exceptions();

}  // namespace peloryn::shell
