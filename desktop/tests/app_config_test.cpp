// The build-time configuration: identity, the widget window, the security
// policy, the page capability and its address scope, and what
// build_app_context hands the shell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/assets.h"
#include "service_client/service_client.h"

namespace peloryn {
namespace {

// The identity is compared with fixed text, and the version is also rebuilt from VERSION_NUMBERS
// as major.minor.patch, so the two sources of the version cannot drift apart; the numbers 0, 1 and
// 7 join to "0.1.7".
TEST(AppConfig, CarriesTheIdentityAndVersion) {
  const auto context = build_app_context();
  EXPECT_EQ(context.identifier, "com.peloryn.desktop");
  EXPECT_EQ(context.product_name, "Peloryn");
  EXPECT_EQ(context.version, "0.1.7");
  EXPECT_EQ(std::to_string(VERSION_NUMBERS.major) + "." + std::to_string(VERSION_NUMBERS.minor) +
                "." + std::to_string(VERSION_NUMBERS.patch),
            context.version);
  EXPECT_EQ(context.package_name, "peloryn-desktop");
  EXPECT_EQ(context.package_description, "Peloryn Desktop prayer-times widget");
}

TEST(AppConfig, DefinesTheWidgetWindowOnly) {
  const auto context = build_app_context();
  // ASSERT stops the test here when the list is not exactly one window long, before front() could
  // read an empty list.
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& w = context.windows.front();
  EXPECT_EQ(w.label, "widget");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Peloryn");
  EXPECT_EQ(w.inner_size, (shell::LogicalSize{272, 96}));
  // No size bounds are set on the window; fit_widget clamps requested sizes itself (width 200 to
  // 480, height 60 to 900) before it calls set_inner_size.
  EXPECT_FALSE(w.min_inner_size);
  EXPECT_FALSE(w.max_inner_size);
  // Hidden until placed, never in the taskbar, fixed in size, takes no focus.
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.focused);
  EXPECT_TRUE(w.skip_taskbar);
  EXPECT_FALSE(w.resizable);
  EXPECT_FALSE(w.maximizable);
  EXPECT_FALSE(w.minimizable);
  EXPECT_TRUE(w.closable);
  // focused is false while focusable is true: the window starts without focus but is not barred
  // from taking it later.
  EXPECT_TRUE(w.focusable);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.decorations);
  EXPECT_FALSE(w.shadow);
  EXPECT_FALSE(w.always_on_top);
  EXPECT_FALSE(w.always_on_bottom);
  EXPECT_TRUE(w.desktop_layer);  // the desktop layer holds it at the bottom
  EXPECT_FALSE(w.fullscreen);
  EXPECT_FALSE(w.maximized);
  EXPECT_FALSE(w.centered);
  // The arguments are pinned both as literal text and against BROWSER_ARGUMENTS, so a change to
  // the constant also fails the literal check.
  EXPECT_EQ(w.browser_arguments,
            "--autoplay-policy=no-user-gesture-required "
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  EXPECT_EQ(w.browser_arguments, BROWSER_ARGUMENTS);
}

// The expected policy is rebuilt from the five hashes in order, each separated by one space, so
// adding, dropping or reordering a hash, or changing the fixed text around them, fails the test
// whatever the hashes are.
TEST(AppConfig, ThePolicyIsTheFixedTextWithTheFiveScriptHashes) {
  const auto& h = script_hashes();
  const std::string expected = "default-src 'self'; script-src 'self' " + std::string(h[0]) + " " +
                               std::string(h[1]) + " " + std::string(h[2]) + " " +
                               std::string(h[3]) + " " + std::string(h[4]) +
                               "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                               "font-src 'self'; media-src 'self'; connect-src 'self' ipc:; "
                               "base-uri 'none'; form-action 'none'";
  EXPECT_EQ(build_app_context().content_security_policy, expected);
  // Each hash is checked for shape only: 8 characters for the quoted "sha256-" prefix, 44 for the
  // base64 of a 32-byte digest with its padding "=", and 1 for the closing quote, which makes 53.
  for (const auto hash : h) {
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
    EXPECT_EQ(hash.size(), 53u);
  }
}

TEST(PageCapability, GrantsTheSameOperationsToBothPagesAndNothingToOthers) {
  const std::vector<std::string> allowed = {"window:start_dragging",
                                            "window:close",
                                            "window:scale_factor",
                                            "window:outer_position",
                                            "window:current_monitor",
                                            "window:internal_toggle_maximize",
                                            "event:listen",
                                            "event:unlisten",
                                            "event:emit",
                                            "event:emit_to",
                                            "app:version",
                                            "app:name",
                                            "webview:get_all_webviews",
                                            "menu:new",
                                            "tray:set_icon",
                                            "image:from_bytes",
                                            "resources:close",
                                            "path:join",
                                            "notification:notify",
                                            "notification:request_permission",
                                            "opener:open_url",
                                            "process:restart"};
  // Every granted operation must hold for both "widget" and "setup" and fail for any other label,
  // including the empty one and "Widget", so labels are matched case-sensitively.
  for (const auto& op : allowed) {
    EXPECT_TRUE(page_may("widget", op)) << op;
    EXPECT_TRUE(page_may("setup", op)) << op;
    EXPECT_FALSE(page_may("other", op)) << op;
    EXPECT_FALSE(page_may("", op)) << op;
    EXPECT_FALSE(page_may("Widget", op)) << op;
  }
  // Real operations outside the grant are mixed with malformed names: a missing side of the colon,
  // an extra segment, an empty name and changed case on either side, so page_may must match whole
  // names exactly, not by prefix or ignoring case.
  const std::vector<std::string> refused = {"process:exit",
                                            "autostart:enable",
                                            "autostart:disable",
                                            "autostart:is_enabled",
                                            "single_instance:register",
                                            "opener:open_path",
                                            "opener:reveal_item_in_dir",
                                            "window:set_position",
                                            "window:set_size",
                                            "window:hide",
                                            "window:set_always_on_top",
                                            "webview:create_webview",
                                            "window",
                                            "window:",
                                            ":close",
                                            "close",
                                            "window:close:x",
                                            "window:Close",
                                            "Window:close",
                                            ""};
  for (const auto& op : refused) {
    EXPECT_FALSE(page_may("widget", op)) << op;
    EXPECT_FALSE(page_may("setup", op)) << op;
  }
  // The same rules reached through the context's permits, which checks that build_app_context
  // hands the shell this capability.
  const auto context = build_app_context();
  EXPECT_TRUE(context.permits("setup", "window:start_dragging"));
  EXPECT_FALSE(context.permits("other", "window:start_dragging"));
  EXPECT_FALSE(context.permits("widget", "process:exit"));
}

// One URL and whether url_in_scope should accept it against the base.
struct ScopeCase {
  std::string url;
  bool inside;
};

// Scheme and host compare without regard to case, and port 443 or an empty port equals no port;
// any other port, a longer or shorter host, a trailing dot, user info before "@", a base seen only
// in the query or fragment, an escaped dot, a query right after the host, blanks, or no scheme are
// all outside.
TEST(OpenUrlScope, MatchesSchemeHostAndPortOfTheBaseAndAPathUnderIt) {
  const std::string base = "https://service.example";
  const std::vector<ScopeCase> cases = {
      {"https://service.example/", true},
      {"https://service.example", true},
      {"https://service.example/en/city/berlin?x=1#top", true},
      {"https://SERVICE.example/Path", true},
      {"HTTPS://service.example/", true},
      {"https://service.example:443/a", true},
      {"http://service.example/", false},
      {"https://service.example:8443/", false},
      {"https://service.example:/", true},
      {"https://service.example.evil/", false},
      {"https://service.example.evil.com/", false},
      {"https://evil-service.example/", false},
      {"https://service.exampl/", false},
      {"https://service.example./", false},
      {"https://service.example@evil.example/", false},
      {"https://user:pw@service.example/", false},
      {"https://evil.example/?next=https://service.example/", false},
      {"https://evil.example#https://service.example/", false},
      {"https://service.example\\@evil.example/", false},
      {"https://service.example%2eevil/", false},
      {"https://service.example:99999/", false},
      {"https://service.example:44x/", false},
      {"https://service.example?x", false},
      {" https://service.example/", false},
      {"https://service.example/a b", false},
      {"javascript:alert(1)", false},
      {"//service.example/", false},
      {"service.example/", false},
      {"", false},
  };
  // The URL is streamed into the failure message so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(url_in_scope(base, c.url), c.inside) << c.url;

  EXPECT_TRUE(url_in_scope("http://127.0.0.1:47113", "http://127.0.0.1:47113/desktop"));
  EXPECT_FALSE(url_in_scope("http://127.0.0.1:47113", "http://127.0.0.1:47114/desktop"));
  EXPECT_FALSE(url_in_scope("http://127.0.0.1:47113", "http://127.0.0.1/desktop"));
  EXPECT_FALSE(url_in_scope("http://127.0.0.1:47113", "http://127.0.0.10:47113/"));
}

// page_may_open_url needs both a known page and a URL in the scope of BASE_URL: a known page with
// an outside URL is refused, and so is an unknown page with an inside one.
TEST(OpenUrlScope, PagesMayOpenOnlyTheServiceSite) {
  const std::string base(BASE_URL);
  EXPECT_TRUE(page_may_open_url("widget", base + "/"));
  EXPECT_TRUE(page_may_open_url("setup", base + "/en/some/city"));
  EXPECT_FALSE(page_may_open_url("other", base + "/"));
  EXPECT_FALSE(page_may_open_url("widget", "https://elsewhere.example/"));
  EXPECT_FALSE(page_may_open_url("widget", base + ".evil/"));
  EXPECT_FALSE(page_may_open_url("widget", base + "@evil.example/"));
  const auto context = build_app_context();
  EXPECT_TRUE(context.may_open_url("setup", base + "/x"));
  // A ":1" right after the base puts the URL outside the scope, as a port other than the base's
  // does in the cases above.
  EXPECT_FALSE(context.may_open_url("setup", base + ":1/x"));
}

TEST(AppConfig, ServesTheAssetsAndCarriesTheWindowIcon) {
  const auto context = build_app_context();
  // The context serves the same bytes as lookup_asset with an HTML content type, and an unknown
  // path yields no asset.
  const auto page = context.assets("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page->bytes, lookup_asset("/index.html")->bytes);
  EXPECT_FALSE(context.assets("/nothing"));

  ASSERT_TRUE(context.default_window_icon);
  const auto& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 by 32 pixels of four bytes each (red, green, blue, alpha) make 4096 bytes; ASSERT stops
  // here before pixel() could read past a shorter buffer.
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  const auto pixel = [&](int x, int y) {
    // Rows come first: pixel (16, 16) starts at byte (16 × 32 + 16) × 4 = 2112.
    const auto at = (std::size_t(y) * 32 + x) * 4;
    return std::vector<int>(icon.rgba.begin() + at, icon.rgba.begin() + at + 4);
  };
  // The star's centre is bright gold (#E4C36A), the field night green
  // (#0E3B2E), and the rounded corner transparent.
  const auto near = [](const std::vector<int>& got, std::vector<int> want) {
    // Each of the four channels may differ from the wanted value by up to 12, so small shifts in
    // shade do not fail the test.
    for (int i = 0; i < 4; ++i) {
      if (std::abs(got[i] - want[i]) > 12) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(pixel(16, 16), {0xE4, 0xC3, 0x6A, 0xFF}));
  EXPECT_TRUE(near(pixel(4, 4), {0x0E, 0x3B, 0x2E, 0xFF}));
  // Only alpha is checked at the corner, since the colour channels of a transparent pixel are not
  // compared.
  EXPECT_EQ(pixel(0, 0)[3], 0);
}

}  // namespace
}  // namespace peloryn
