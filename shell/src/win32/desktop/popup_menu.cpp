/*
 * Turns a tree of menu entries into one Win32 popup menu owned by a PopupMenu. create makes the
 * root handle, and the append overloads walk the entries depth first, creating submenus as they
 * go. Each plain or check item gets the next command number, and that number's entry id is kept in
 * commands_, so entry_of can map a command chosen from the menu back to the id. Destroying the
 * root also destroys every submenu attached to it.
 */
#include "desktop/popup_menu.h"

#include "desktop/text.h"

namespace peloryn::shell::win32 {

std::wstring menu_label(const std::string& label) {
  std::wstring out;
  // Each ampersand is doubled so Win32 shows it rather than underlining the next letter: "Save &
  // quit" becomes "Save && quit".
  for (const wchar_t c : widen(label)) {
    if (c == L'&') out += L'&';
    out += c;
  }
  return out;
}

Result<std::shared_ptr<PopupMenu>> PopupMenu::create(const std::vector<MenuEntry>& entries) {
  HMENU handle = CreatePopupMenu();
  if (handle == nullptr) return Error{last_error_text("cannot create a menu")};
  auto menu = std::make_shared<PopupMenu>(handle);
  // On failure the PopupMenu is dropped here, and its destructor destroys the root along with
  // whatever submenus were already attached.
  if (Status made = menu->append(handle, entries); !made) return Error{made.error()};
  return menu;
}

PopupMenu::~PopupMenu() { DestroyMenu(menu_); }

Status PopupMenu::append(HMENU menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    if (Status made = append(menu, entry); !made) return made;
  }
  return {};
}

Status PopupMenu::append(HMENU menu, const MenuEntry& entry) {
  if (entry.kind == MenuEntry::Kind::separator) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return {};
  }
  const UINT state = entry.enabled ? MF_ENABLED : MF_GRAYED;
  const std::wstring label = menu_label(entry.label);
  if (entry.kind == MenuEntry::Kind::submenu) {
    HMENU submenu = CreatePopupMenu();
    if (submenu == nullptr) return Error{last_error_text("cannot create a menu")};
    // Appended first: from then on the parent owns (and destroys) it.
    if (!AppendMenuW(menu, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(submenu),
                     label.c_str())) {
      DestroyMenu(submenu);
      return Error{last_error_text("cannot add submenu `" + entry.label + "`")};
    }
    // Children go into a submenu that is already attached, so a failure among them still leaves
    // the submenu owned by the parent.
    return append(submenu, entry.children);
  }
  if (entry.id.empty()) return Error{"menu item `" + entry.label + "` has no id"};
  const UINT checked =
      entry.kind == MenuEntry::Kind::check && entry.checked ? MF_CHECKED : MF_UNCHECKED;
  // Numbers run on across submenus from 1, so no item gets 0; a number taken by an append that
  // then fails is not reused.
  const UINT command = next_command_++;
  if (!AppendMenuW(menu, MF_STRING | state | checked, command, label.c_str())) {
    return Error{last_error_text("cannot add menu item `" + entry.label + "`")};
  }
  commands_.emplace(command, entry.id);
  return {};
}

std::optional<std::string> PopupMenu::entry_of(UINT command) const {
  const auto it = commands_.find(command);
  if (it == commands_.end()) return std::nullopt;
  return it->second;
}

}  // namespace peloryn::shell::win32
