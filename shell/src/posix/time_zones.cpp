// The zone database is the folder of compiled zone files that the C library
// reads: $TZDIR when it names a folder, else /usr/share/zoneinfo. A name is
// known when a zone file of that name lies inside it.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn::shell {

namespace {

constexpr const char* DEFAULT_ZONE_FOLDER = "/usr/share/zoneinfo";
// Every compiled zone file begins with these four bytes (RFC 8536).
constexpr std::string_view ZONE_FILE_MAGIC = "TZif";
// The folder's copies of the database under other rules, and its files
// that stand for another zone: none of them is a zone name of its own.
constexpr std::array<std::string_view, 4> NOT_ZONE_NAMES = {"posix", "right", "localtime",
                                                            "posixrules"};
// Far above the longest name of the database (about 30 characters).
constexpr std::size_t MAX_NAME = 128;

std::filesystem::path zone_folder() {
  const char* folder = std::getenv("TZDIR");
  if (folder != nullptr && *folder == '/') return folder;
  return DEFAULT_ZONE_FOLDER;
}

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '+' || c == '.';
}

// Parts of letters, digits and "_-+." joined by "/", none empty or
// beginning with ".": a name never leads out of the folder.
bool is_zone_name(std::string_view name) {
  if (name.empty() || name.size() > MAX_NAME) return false;
  const auto first = name.substr(0, name.find('/'));
  for (const auto excluded : NOT_ZONE_NAMES) {
    if (first == excluded) return false;
  }
  std::size_t part_start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      if (i == part_start || name[part_start] == '.') return false;
      part_start = i + 1;
    } else if (!is_name_character(name[i])) {
      return false;
    }
  }
  return true;
}

// The month check asks for every cached month it reads: one open and one
// short read, no stream.
bool is_zone_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, ZONE_FILE_MAGIC.size()> start{};
  ssize_t got = 0;
  do {
    got = ::read(fd, start.data(), start.size());
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == static_cast<ssize_t>(start.size()) &&
         std::string_view(start.data(), start.size()) == ZONE_FILE_MAGIC;
}

}  // namespace

std::optional<bool> time_zone_known(std::string_view name) {
  const auto folder = zone_folder();
  if (is_zone_name(name) && is_zone_file(folder / name)) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return false;
}

}  // namespace peloryn::shell
