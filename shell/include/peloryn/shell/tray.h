#pragma once
// The notification-area icon and its popup menu.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"

namespace peloryn::shell {

class App;

struct MenuEntry {
  enum class Kind { item, check, submenu, separator };
  Kind kind = Kind::item;
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;             // check items only
  std::vector<MenuEntry> children;  // submenus only
};

// A menu the backend has created; `native` is the backend's own object.
struct Menu {
  std::vector<MenuEntry> entries;
  std::shared_ptr<const void> native;
};

struct TrayMenuEvent {
  std::string id;  // the clicked entry
};

struct TrayIconEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };
  enum class ButtonState { up, down };
  Kind kind = Kind::click;
  Button button = Button::left;
  ButtonState state = ButtonState::up;
  PhysicalPosition position;
};

struct TrayIconDefinition {
  std::string id;
  Icon icon;
  std::string tooltip;
  Menu menu;
  bool menu_on_left_click = true;
  std::function<void(App&, const TrayMenuEvent&)> on_menu_event;  // main thread
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;  // main thread
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Creates the entries in the order given (depth first, children before
  // their submenu); the first entry the backend can't create fails the call.
  virtual Result<Menu> create_menu(std::vector<MenuEntry> entries) = 0;
  virtual Status create_icon(TrayIconDefinition definition) = 0;
  virtual bool has_icon(std::string_view id) = 0;
  virtual Status set_menu(std::string_view id, Menu menu) = 0;
};

}  // namespace peloryn::shell
