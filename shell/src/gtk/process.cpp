/*
 * Reads the running process's identity from /proc and restarts it by exec with the same arguments.
 */
#include "process.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace peloryn::shell::gtk {

std::filesystem::path own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty path means the link could not be read.
  return error ? std::filesystem::path() : path;
}

std::vector<std::string> own_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // The file holds each argument followed by a NUL, so "app\0--x\0" splits into app and --x, and
  // the final NUL adds no empty argument.
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string working_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

void restart_process() {
  const std::vector<std::string> args = own_command_line();
  const std::string executable = own_executable().string();
  // Without an executable or arguments there is nothing to exec, so the call returns and the
  // caller reports the failure.
  if (args.empty() || executable.empty()) return;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The session bus connection closes on exec, which frees the
  // single-instance name for the new start.
  execv(executable.c_str(), argv.data());
}

}  // namespace peloryn::shell::gtk
