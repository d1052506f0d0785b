#pragma once
// The application configuration, fixed at build time and handed to the
// shell once, before the application is built.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peloryn/shell/types.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell {

struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

struct AppContext {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string package_name;
  std::string package_description;

  std::vector<WindowDefinition> windows;  // created hidden-or-not at start

  // Sent with every page; already carries the script hashes.
  std::string content_security_policy;

  // Serves the pages: a path such as "/js/core.js" in, the bytes and their
  // content type out, or none.
  std::function<std::optional<Asset>(std::string_view path)> assets;

  // The page capability: may a page of this window label perform this shell
  // operation ("window:start_dragging", "window:close", "opener:open_url")?
  std::function<bool(std::string_view label, std::string_view operation)> permits;
  // The address scope of "opener:open_url".
  std::function<bool(std::string_view label, std::string_view url)> may_open_url;

  std::optional<Icon> default_window_icon;
};

}  // namespace peloryn::shell
