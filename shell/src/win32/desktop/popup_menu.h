#pragma once
// The tray's popup menus: the shell's menu entries as a Win32 popup menu,
// each item with a command number that maps back to the entry's id.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "peloryn/result.h"
#include "peloryn/shell/tray.h"

namespace peloryn::shell::win32 {

class PopupMenu {
 public:
  // Creates the entries in order, depth first; the first entry that can't
  // be made fails the whole menu.
  static Result<std::shared_ptr<PopupMenu>> create(const std::vector<MenuEntry>& entries);
  explicit PopupMenu(HMENU menu) : menu_(menu) {}
  ~PopupMenu();  // also destroys the submenus
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  HMENU handle() const { return menu_; }
  // The entry id of a command number TrackPopupMenu answered.
  std::optional<std::string> entry_of(UINT command) const;

 private:
  Status append(HMENU menu, const std::vector<MenuEntry>& entries);
  Status append(HMENU menu, const MenuEntry& entry);

  HMENU menu_;
  UINT next_command_ = 1;
  std::map<UINT, std::string> commands_;
};

// "&" shows as itself in a menu label ("&&"), not as a mnemonic mark.
std::wstring menu_label(const std::string& label);

}  // namespace peloryn::shell::win32
