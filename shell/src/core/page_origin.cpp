#include "peloryn/shell/page_origin.h"

#include <algorithm>
#include <cctype>

#include "peloryn/shell/commands.h"

namespace peloryn::shell {

namespace {

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A host of letters, digits, "-" and "." or a bracketed address, and an
// optional port of digits; nothing that an engine might read differently.
bool is_plain_authority(std::string_view authority) {
  if (authority.empty()) return false;
  std::size_t host_end = authority.size();
  if (authority.front() == '[') {
    // For a bracketed host only the closing bracket is located. The characters inside it are not
    // checked.
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return false;
    ++host_end;
  } else {
    // Example: "app.local:8080" gives host_end 9, so the port check runs on ":8080". With no
    // colon, the whole authority is the host.
    host_end = std::min(authority.find(':'), authority.size());
    if (host_end == 0) return false;
    // Characters such as '@', '%' and '_' fail this test, so URLs carrying user info or escapes
    // are rejected.
    const std::string_view host = authority.substr(0, host_end);
    const bool plain = std::all_of(host.begin(), host.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
    });
    if (!plain) return false;
  }
  const std::string_view rest = authority.substr(host_end);
  if (rest.empty()) return true;
  // A bare trailing colon, as in "host:", or anything after the host other than a port is
  // rejected.
  if (rest.front() != ':' || rest.size() == 1) return false;
  return std::all_of(rest.begin() + 1, rest.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::optional<std::string> origin_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      std::isalpha(static_cast<unsigned char>(url.front())) == 0 ||
      !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
    return std::nullopt;
  }
  const std::string_view after = url.substr(colon + 1);
  if (!after.starts_with("//")) return std::nullopt;
  const std::string_view rest = after.substr(2);
  const std::string_view authority =
      rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (!is_plain_authority(authority)) return std::nullopt;
  return lower(url.substr(0, colon)) + "://" + lower(authority);
}

bool is_own_origin(std::string_view url, std::string_view own) {
  const auto origin = origin_of(url);
  const auto expected = origin_of(own);
  // If either URL has no origin the answer is false, even when both strings are equal.
  return origin && expected && *origin == *expected;
}

Status check_call_origin(std::string_view document_url, std::string_view own,
                         std::string_view label, std::string_view call) {
  // The error names the call and the window label, so the page learns which call was refused.
  if (is_own_origin(document_url, own)) return {};
  return Error{not_allowed_error(call, label)};
}

std::string own_documents_pattern(std::string_view own) { return std::string(own) + "/*"; }

}  // namespace peloryn::shell
