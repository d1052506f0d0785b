#include <algorithm>
#include <charconv>

#include "updates/updates.h"

namespace peloryn {
namespace {

// An optional "+" and one or more ASCII digits; everything else counts 0,
// and so does a number beyond 64 bits.
std::uint64_t piece_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty() ||
      !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
  return error == std::errc() && end == piece.data() + piece.size() ? number : 0;
}

constexpr std::string_view BLANKS = " \t\n\r\f\v";

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A build suffix ("+build1") starts at a "+" that follows a digit or a
// letter; a "+" that opens a piece is that piece's sign.
std::string_view without_build_suffix(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '+' && is_ascii_alnum(text[i - 1])) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

std::optional<std::uint64_t> next_version_part(std::optional<std::string_view>& rest) {
  if (!rest) return std::nullopt;
  const std::size_t separator = rest->find_first_of(".-");
  const std::string_view piece = rest->substr(0, separator);
  if (separator == std::string_view::npos) {
    rest.reset();
  } else {
    rest->remove_prefix(separator + 1);
  }
  return piece_number(piece);
}

std::vector<std::uint64_t> parse_version(std::string_view text) {
  text = without_build_suffix(trim_blanks(text));
  while (text.starts_with('v')) text.remove_prefix(1);
  std::optional<std::string_view> rest = text;
  std::vector<std::uint64_t> parts;
  while (parts.size() < 3) {
    const auto part = next_version_part(rest);
    if (!part) break;
    parts.push_back(*part);
  }
  return parts;
}

bool is_newer(std::string_view latest, std::string_view current) {
  // Lexicographic: the first differing part decides, a longer list that
  // begins with the shorter one is the greater.
  return !trim_blanks(latest).empty() && parse_version(latest) > parse_version(current);
}

std::string manifest_version(const Result<nlohmann::json>& manifest) {
  if (!manifest || !manifest.value().is_object()) return {};
  const auto version = manifest.value().find("version");
  if (version == manifest.value().end() || !version->is_string()) return {};
  return std::string(trim_blanks(version->get_ref<const std::string&>()));
}

}  // namespace peloryn
