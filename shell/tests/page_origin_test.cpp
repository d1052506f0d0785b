#include "peloryn/shell/page_origin.h"

#include <gtest/gtest.h>

#include "peloryn/shell/commands.h"

namespace peloryn::shell {
namespace {

// Passed explicitly to every call, so the functions compare against their argument and not against
// a built-in origin.
constexpr std::string_view OWN = "peloryn://localhost";

TEST(PageOrigin, OnlyTheOwnSchemeHostAndPortAreTheOwnOrigin) {
  // Only the exact scheme and host with no port or userinfo match, in any letter case. A
  // look-alike host, a "%68" escape, fewer than two slashes, an empty host, a wrapped blob: URL,
  // another scheme, an empty string or a leading space all fail.
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"peloryn://localhost/index.html", true},
      {"peloryn://localhost/setup.html#city", true},
      {"peloryn://localhost", true},
      {"peloryn://localhost?x=1", true},
      {"PELORYN://LocalHost/index.html", true},  // scheme and host are case-blind
      {"peloryn://localhost.evil/index.html", false},
      {"peloryn://localhost:8080/index.html", false},
      {"peloryn://localhost@evil/index.html", false},
      {"peloryn://evil@localhost/index.html", false},
      {"peloryn://local%68ost/index.html", false},
      {"peloryn:/localhost/index.html", false},
      {"peloryn:localhost/index.html", false},
      {"peloryn:///index.html", false},
      {"peloryx://localhost/index.html", false},
      {"http://localhost/index.html", false},
      {"http://127.0.0.1:47113/", false},
      {"https://example.com/peloryn://localhost/", false},
      {"file:///home/user/peloryn/index.html", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"blob:peloryn://localhost/0b1c", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"//localhost/index.html", false},
      {" peloryn://localhost/", false},
  };
  for (const auto& [url, own] : cases) {
    EXPECT_EQ(is_own_origin(url, OWN), own) << url;
  }
}

TEST(PageOrigin, OriginOfNamesSchemeHostAndPort) {
  // The scheme is lowercased and the path, query and fragment are dropped, while an explicit port
  // is kept.
  EXPECT_EQ(origin_of("HTTP://127.0.0.1:47113/a?b#c"), "http://127.0.0.1:47113");
  // A bracketed IPv6 host keeps its brackets in the origin.
  EXPECT_EQ(origin_of("https://[::1]:8443/x"), "https://[::1]:8443");
  EXPECT_EQ(origin_of("peloryn://localhost#x"), "peloryn://localhost");
  // An empty port after the colon, an empty host, or a scheme starting with a digit gives no
  // origin at all.
  EXPECT_EQ(origin_of("https://host:/x"), std::nullopt);
  EXPECT_EQ(origin_of("https://:80/x"), std::nullopt);
  EXPECT_EQ(origin_of("1http://host/"), std::nullopt);
}

// A same-origin document passes. Each foreign, blank or empty document gets exactly the text
// not_allowed_error builds for that call and window name.
TEST(PageOrigin, CallsFromAnotherOriginGetTheCapabilityError) {
  EXPECT_TRUE(check_call_origin("peloryn://localhost/index.html", OWN, "widget", "get_settings"));
  for (const std::string_view document : {"http://127.0.0.1:9/evil.html", "about:blank", ""}) {
    for (const std::string_view call : {"get_settings", "save_settings", "autostart:disable"}) {
      const Status refused = check_call_origin(document, OWN, "widget", call);
      ASSERT_FALSE(refused) << document << " " << call;
      EXPECT_EQ(refused.error(), not_allowed_error(call, "widget"));
    }
  }
  // The message format: the call name, then the window name in backticks.
  EXPECT_EQ(not_allowed_error("window:close", "setup"),
            "window:close not allowed on window `setup`");
}

TEST(PageOrigin, TheOwnDocumentsPatternCoversEveryPath) {
  EXPECT_EQ(own_documents_pattern(OWN), "peloryn://localhost/*");
}

}  // namespace
}  // namespace peloryn::shell
