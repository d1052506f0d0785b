#pragma once
// The application configuration: identity, the widget window, the browser
// arguments, the content security policy and the page capability, all
// fixed at build time.

#include <array>
#include <string>
#include <string_view>

#include "peloryn/shell/context.h"
#include "peloryn/shell/types.h"

namespace peloryn {

inline constexpr std::string_view IDENTIFIER = "com.peloryn.desktop";
inline constexpr std::string_view PRODUCT_NAME = "Peloryn";
inline constexpr std::string_view VERSION = PELORYN_VERSION;
struct VersionNumbers {
  int major, minor, patch;
};
inline constexpr VersionNumbers VERSION_NUMBERS{0, 1, 7};
inline constexpr std::string_view PACKAGE_NAME = "peloryn-desktop";
inline constexpr std::string_view PACKAGE_DESCRIPTION = "Peloryn Desktop prayer-times widget";
// Relative to the native program's folder.
inline constexpr std::string_view FRONTEND_DIR = "../src";
inline constexpr std::array<std::string_view, 4> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};

// Carried by both windows: sounds may start without a gesture, and three
// engine features are off.
inline constexpr std::string_view BROWSER_ARGUMENTS =
    "--autoplay-policy=no-user-gesture-required "
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// The service's scheme and host (PELORYN_BASE_URL).
extern const std::string_view BASE_URL;

inline constexpr std::string_view WIDGET_LABEL = "widget";
inline constexpr std::string_view SETUP_LABEL = "setup";
// The settings window, created at run time.
inline constexpr shell::LogicalSize SETUP_WINDOW_SIZE{460, 720};
inline constexpr shell::LogicalSize SETUP_WINDOW_MIN_SIZE{400, 520};

// The configured window, hidden until the setup step has placed it.
shell::WindowDefinition widget_window_definition();

// The policy sent with every page, the script hashes in script-src.
std::string content_security_policy();

// Page operations are named "<area>:<operation>", for example
// "window:start_dragging", "window:close", "event:listen", "opener:open_url".
bool page_may(std::string_view label, std::string_view operation);
// The scope of "opener:open_url": BASE_URL followed by "/*".
bool page_may_open_url(std::string_view label, std::string_view url);
// The same scope against any base: scheme, host and port equal to the
// base's (default ports count), no user-info, a path under "/".
bool url_in_scope(std::string_view base, std::string_view url);

shell::AppContext build_app_context();

}  // namespace peloryn
