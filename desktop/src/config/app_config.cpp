#include "config/app_config.h"

#include "config/asset_table.h"
#include "config/assets.h"

namespace peloryn {
namespace {

shell::Icon window_icon() {
  const EmbeddedIcon icon = embedded_window_icon();
  return {icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}};
}

}  // namespace

shell::WindowDefinition widget_window_definition() {
  shell::WindowDefinition w;
  w.label = WIDGET_LABEL;
  w.page = "index.html";
  w.title = PRODUCT_NAME;
  w.inner_size = {272, 96};  // the page fits it afterwards
  w.centered = false;
  w.visible = false;
  w.focused = false;
  w.transparent = true;
  w.decorations = false;
  w.shadow = false;
  w.skip_taskbar = true;
  w.resizable = false;
  w.maximizable = false;
  w.minimizable = false;
  w.closable = true;
  w.focusable = true;
  w.always_on_top = false;
  // The desktop layer holds it beneath the other windows, and more.
  w.always_on_bottom = false;
  w.desktop_layer = true;
  w.fullscreen = false;
  w.maximized = false;
  w.browser_arguments = BROWSER_ARGUMENTS;
  return w;
}

std::string content_security_policy() {
  std::string script_src = "script-src 'self'";
  for (const auto hash : script_hashes()) {
    script_src += ' ';
    script_src += hash;
  }
  // No page has a base element or a form: an injected one may neither move
  // the pages' relative addresses nor send anything anywhere.
  return "default-src 'self'; " + script_src +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
         "media-src 'self'; connect-src 'self' ipc:; base-uri 'none'; form-action 'none'";
}

shell::AppContext build_app_context() {
  shell::AppContext context;
  context.identifier = IDENTIFIER;
  context.product_name = PRODUCT_NAME;
  context.version = VERSION;
  context.package_name = PACKAGE_NAME;
  context.package_description = PACKAGE_DESCRIPTION;
  context.windows = {widget_window_definition()};
  context.content_security_policy = content_security_policy();
  context.assets = [](std::string_view path) { return lookup_asset(path); };
  context.permits = [](std::string_view label, std::string_view op) { return page_may(label, op); };
  context.may_open_url = [](std::string_view label, std::string_view url) {
    return page_may_open_url(label, url);
  };
  context.default_window_icon = window_icon();
  return context;
}

}  // namespace peloryn
