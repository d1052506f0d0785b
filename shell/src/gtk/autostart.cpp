/*
 * Writes, checks and removes a per-user desktop entry that launches a command at login. enable
 * builds the Exec value by quoting each argument with quote_argument, escapes that line again as a
 * key value with escape_value, and writes the whole entry to a ".tmp" sibling before renaming it
 * over the entry, so a failed write leaves any earlier entry as it was. is_enabled only tests that
 * the entry is a regular file, and disable deletes it. All three return an error when the
 * configuration folder is unknown.
 */
#include "autostart.h"

#include <fstream>
#include <system_error>

namespace peloryn::shell::gtk {

namespace {

// Any of these characters forces the argument into double quotes; an empty argument is quoted too,
// so it still counts as one argument.
constexpr std::string_view RESERVED = " \t\n\"'\\><~|&;$*?#()`";

std::string quote_argument(const std::string& arg) {
  std::string out;
  const bool quoted = arg.empty() || arg.find_first_of(RESERVED) != std::string::npos;
  if (quoted) out += '"';
  for (const char c : arg) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

// The value of a string key: backslashes are escapes there too, and a line
// break would end the key.
std::string escape_value(const std::string& value) {
  std::string out;
  for (const char c : value) {
    // This runs after quoting, so a backslash added by quote_argument is doubled again in the
    // file: "a b\$" is written as "a b\\$".
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Arguments are joined by single spaces; an empty list gives an empty line.
std::string desktop_exec_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += quote_argument(arg);
  }
  return line;
}

XdgAutostart::XdgAutostart(std::optional<std::filesystem::path> entry, std::string name,
                           std::vector<std::string> command)
    : entry_(std::move(entry)), name_(std::move(name)), command_(std::move(command)) {}

Result<bool> XdgAutostart::is_enabled() {
  if (!entry_) return Error{"no per-user configuration folder"};
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(*entry_, error);
  // A missing entry, reported as no_such_file_or_directory, means disabled rather than failure;
  // any other status error is returned.
  if (error && error != std::errc::no_such_file_or_directory) return Error{error.message()};
  return exists;
}

Status XdgAutostart::enable() {
  if (!entry_) return Error{"no per-user configuration folder"};
  // The first word is the executable, and an entry without it would launch nothing.
  if (command_.empty() || command_.front().empty()) return Error{"the program's path is unknown"};
  std::error_code error;
  std::filesystem::create_directories(entry_->parent_path(), error);
  if (error) return Error{error.message()};
  // A sibling file followed by a rename replaces the entry in one step.
  const std::filesystem::path temporary = entry_->string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Version=1.0\n"
         << "Name=" << escape_value(name_) << "\n"
         << "Exec=" << escape_value(desktop_exec_line(command_)) << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    // This also fails when the file could not be opened, since the stream is then already in a
    // failed state.
    if (!file.flush()) return Error{"cannot write " + temporary.string()};
  }
  std::filesystem::rename(temporary, *entry_, error);
  if (error) {
    // A failed rename leaves no stray temporary file behind.
    std::filesystem::remove(temporary, error);
    return Error{"cannot write " + entry_->string()};
  }
  return {};
}

Status XdgAutostart::disable() {
  if (!entry_) return Error{"no per-user configuration folder"};
  std::error_code error;
  // Removing an entry that is already gone returns false without setting the error, so disabling
  // twice succeeds.
  std::filesystem::remove(*entry_, error);
  if (error) return Error{error.message()};
  return {};
}

}  // namespace peloryn::shell::gtk
