/*
 * Hands an address to GIO's default application for its scheme and turns a failure into an Error
 * with GIO's message or a fallback one.
 */
#include "opener.h"

#include <string>

#include <gio/gio.h>

namespace peloryn::shell::gtk {

Status DefaultOpener::open_url(std::string_view url) {
  const std::string address(url);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return {};
  std::string message = error != nullptr ? error->message : "cannot open " + address;
  g_clear_error(&error);
  return Error{std::move(message)};
}

}  // namespace peloryn::shell::gtk
