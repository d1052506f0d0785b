// The address scope of "opener:open_url". The address is parsed, not matched
// as text, so that a look-alike host ("site.example.evil"), a user-info part
// ("site.example@evil") or another port cannot pass for the service's site.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "config/app_config.h"

namespace peloryn {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string_view path;
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

std::optional<int> parse_port(std::string_view digits, std::string_view scheme) {
  if (digits.empty()) return default_port(scheme);
  if (digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

// Anything a browser might read differently from this parser is refused:
// blanks, control characters, backslashes, escapes in the host.
bool plainly_written(std::string_view url) {
  return std::none_of(url.begin(), url.end(), [](unsigned char c) {
    return c <= 0x20 || c == 0x7f || c == '\\' || c >= 0x80;
  });
}

std::optional<Origin> parse(std::string_view url) {
  if (!plainly_written(url)) return std::nullopt;
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
  Origin origin;
  origin.scheme = lower(url.substr(0, scheme_end));
  const auto rest = url.substr(scheme_end + 3);
  const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const auto authority = rest.substr(0, authority_end);
  if (authority.find_first_of("@%[]") != std::string_view::npos) return std::nullopt;
  const auto colon = authority.find(':');
  const auto host = authority.substr(0, colon);
  if (host.empty()) return std::nullopt;
  origin.host = lower(host);
  const auto port =
      parse_port(colon == std::string_view::npos ? std::string_view{} : authority.substr(colon + 1),
                 origin.scheme);
  if (!port) return std::nullopt;
  origin.port = *port;
  origin.path = rest.substr(authority_end);
  return origin;
}

}  // namespace

bool url_in_scope(std::string_view base, std::string_view url) {
  const auto want = parse(base);
  const auto got = parse(url);
  if (!want || !got) return false;
  if (got->scheme != want->scheme || got->host != want->host || got->port != want->port) {
    return false;
  }
  // "BASE_URL/*": an address with no path is the site's root "/".
  return got->path.empty() || got->path.front() == '/';
}

bool page_may_open_url(std::string_view label, std::string_view url) {
  return page_may(label, "opener:open_url") && url_in_scope(BASE_URL, url);
}

}  // namespace peloryn
