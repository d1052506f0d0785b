// The one grant shared by the pages of the "widget" and "setup" windows: the
// shell operations they may perform, by area. Anything not listed, and any
// other window label, is refused.

#include <algorithm>
#include <initializer_list>

#include "config/app_config.h"

namespace peloryn {
namespace {

// One area of the grant. Its name is the part of an operation before the colon, and its list holds
// the parts allowed after it.
struct Area {
  std::string_view name;
  std::initializer_list<std::string_view> operations;
};

// Names are compared as exact, case-sensitive text, so "Window:close" and "window:Close" are both
// refused. An area not listed here refuses every operation in it.
const Area GRANT[] = {
    {"app",
     {"name", "version", "identifier", "shell_version", "bundle_type", "supports_multiple_windows",
      "register_listener", "remove_listener"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"window",
     {"get_all_windows",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "current_monitor",
      "primary_monitor",
      "available_monitors",
      "monitor_from_point",
      "cursor_position",
      "scale_factor",
      "is_fullscreen",
      "is_minimized",
      "is_maximized",
      "is_focused",
      "is_decorated",
      "is_resizable",
      "is_maximizable",
      "is_minimizable",
      "is_closable",
      "is_visible",
      "is_enabled",
      "is_always_on_top",
      "title",
      "theme",
      "activity_name",
      "scene_identifier",
      "internal_toggle_maximize",
      "close",
      "start_dragging"}},
    {"webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"menu", {"new",
              "append",
              "prepend",
              "insert",
              "remove",
              "remove_at",
              "items",
              "get",
              "popup",
              "create_default",
              "set_as_app_menu",
              "set_as_window_menu",
              "text",
              "set_text",
              "is_enabled",
              "set_enabled",
              "set_accelerator",
              "is_checked",
              "set_checked",
              "set_icon"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"resources", {"close"}},
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"notification",
     {"is_permission_granted", "request_permission", "notify", "show", "batch", "cancel",
      "cancel_all", "permission_state", "check_permissions", "request_permissions", "get_pending",
      "get_active", "remove_active", "create_channel", "delete_channel", "list_channels",
      "register_action_types", "register_listener", "remove_listener"}},
    // Only inside the service's site: see page_may_open_url.
    {"opener", {"open_url"}},
    // Restarting only; a page may not end the program.
    {"process", {"restart"}},
};

// Both labels get the same grant. The label is compared in full, so a window labelled "widget2" is
// granted nothing.
bool granted_label(std::string_view label) { return label == WIDGET_LABEL || label == SETUP_LABEL; }

}  // namespace

// Splits at the first colon: "window:close" gives the area "window" and the operation "close". A
// later colon stays in the operation, so "window:close:x" looks for "close:x" and is refused.
bool page_may(std::string_view label, std::string_view operation) {
  if (!granted_label(label)) return false;
  const auto colon = operation.find(':');
  // Without a colon an operation names no area and is refused.
  if (colon == std::string_view::npos) return false;
  const auto area_name = operation.substr(0, colon);
  const auto op = operation.substr(colon + 1);
  // The search stops at the first area with that name.
  const auto area = std::find_if(std::begin(GRANT), std::end(GRANT),
                                 [area_name](const Area& a) { return a.name == area_name; });
  if (area == std::end(GRANT)) return false;
  // The operation must equal one listed under its area, so an empty one, as from "window:",
  // matches nothing.
  return std::find(area->operations.begin(), area->operations.end(), op) != area->operations.end();
}

}  // namespace peloryn
