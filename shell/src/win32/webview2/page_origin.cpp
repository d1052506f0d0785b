/*
 * Checks addresses against the fixed page origin by hand. rest_after_origin matches the scheme and
 * authority and returns what follows them. is_page_origin and page_path read that result, while
 * page_url builds an address the other way.
 */
#include "page_origin.h"

#include <algorithm>
#include <cctype>

namespace peloryn::shell::win32::wv2 {

namespace {

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The part after the origin ("/index.html?x"), when `uri` is of the origin.
std::optional<std::string_view> rest_after_origin(std::string_view uri) {
  constexpr std::string_view scheme = "https://";
  if (uri.size() < scheme.size() ||
      !same_text_ignoring_case(uri.substr(0, scheme.size()), scheme)) {
    return std::nullopt;
  }
  const std::string_view after = uri.substr(scheme.size());
  const std::size_t end = std::min(after.find_first_of("/?#"), after.size());
  std::string_view authority = after.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    const auto port = authority.substr(colon + 1);
    // An empty port, as in "host:", counts as the default.
    if (!port.empty() && port != "443") return std::nullopt;
    authority = authority.substr(0, colon);
  }
  if (!same_text_ignoring_case(authority, PAGE_ORIGIN.substr(scheme.size()))) return std::nullopt;
  return after.substr(end);
}

}  // namespace

std::string page_url(std::string_view page) {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(PAGE_ORIGIN) + "/" + std::string(page);
}

bool is_page_origin(std::string_view uri) { return rest_after_origin(uri).has_value(); }

std::optional<std::string> page_path(std::string_view uri) {
  const auto rest = rest_after_origin(uri);
  if (!rest) return std::nullopt;
  std::string_view path = rest->substr(0, std::min(rest->find_first_of("?#"), rest->size()));
  if (path.empty()) return std::string("/");
  return std::string(path);
}

}  // namespace peloryn::shell::win32::wv2
