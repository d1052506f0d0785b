/*
 * Ends the process on an unrecoverable error after reporting it. The report goes through one
 * process-wide hook, or to stderr when no hook is installed. fatal and fatal_without_message both
 * go through die, which serializes dying threads and always aborts. route_uncaught_exceptions
 * installs a terminate handler that turns an escaped exception into a fatal call carrying its
 * message.
 */
#include "peloryn/shell/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

namespace peloryn::shell {

namespace {

// The process-wide hook; empty means the default reporter.
std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

FatalHook& installed_hook() {
  static FatalHook hook;
  return hook;
}

void report_to_stderr(const FatalInfo& info) {
  const std::string text = info.description() + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Only one thread runs the hooks; a second fatal error meanwhile waits for
// the end, and one raised inside a hook ends the process straight away.
std::mutex& dying_mutex() {
  static std::mutex mutex;
  return mutex;
}
// The flag is per thread, so it only detects a fatal error raised again by the same thread while
// its hook runs.
thread_local bool dying = false;

[[noreturn]] void die(const FatalInfo& info) {
  if (dying) std::abort();
  dying = true;
  // This lock is never released, since abort follows. A second thread that fails meanwhile blocks
  // here until the process is gone.
  std::lock_guard dying_lock(dying_mutex());
  FatalHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = installed_hook();
  }
  if (hook) {
    hook(info);
  } else {
    report_to_stderr(info);
  }
  std::abort();
}

[[noreturn]] void on_terminate() {
  const std::exception_ptr current = std::current_exception();
  // std::terminate can be reached with no exception in flight, and rethrowing then would be
  // invalid.
  if (!current) fatal("terminate called without an active exception");
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    fatal(std::string("uncaught exception: ") + error.what());
  } catch (...) {
    fatal("uncaught exception of an unknown type");
  }
}

}  // namespace

std::string FatalInfo::description() const {
  std::string text = "panicked at ";
  text += location.file_name();
  text += ":" + std::to_string(location.line()) + ":" + std::to_string(location.column());
  // Without a message, the text ends after file:line:column.
  if (message) text += ":\n" + *message;
  return text;
}

void fatal(std::string message, std::source_location location) {
  die(FatalInfo{std::move(message), location});
}

void fatal_without_message(std::source_location location) {
  die(FatalInfo{std::nullopt, location});
}

FatalHook take_fatal_hook() {
  std::lock_guard lock(hook_mutex());
  // This leaves no hook installed, so later fatal errors go to stderr. The caller gets a callable
  // reporter even when none was set.
  FatalHook taken = std::exchange(installed_hook(), FatalHook{});
  if (!taken) taken = report_to_stderr;
  return taken;
}

void set_fatal_hook(FatalHook hook) {
  std::lock_guard lock(hook_mutex());
  installed_hook() = std::move(hook);
}

void route_uncaught_exceptions() { std::set_terminate(on_terminate); }

}  // namespace peloryn::shell
