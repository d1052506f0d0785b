// The notification-area icon: its menu as the system holds it, driven with
// the keyboard while TrackPopupMenu runs, the left-button release, the menu
// replaced, the icon removed and added again for a new taskbar.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "desktop/popup_menu.h"
#include "harness.h"

#include <shellapi.h>

namespace peloryn::shell::win32::test {
namespace {

// Tests the tray icon against what the system holds and sends. Helpers build menu entries and an
// icon whose handlers record menu choices and icon events into a shared Seen record.
// shell_callback sends the tray window the message the shell would send, while click sends real
// mouse input at the icon wine's tray shows. Menus are answered by timers that run inside the
// menu's own loop: type_keys types the pending keys once a popup menu is visible, and give_up
// closes an unanswered menu after eight seconds, so the call that opened it can return. Each test
// removes the icon it creates.
MenuEntry item(std::string id, std::string label, bool enabled = true) {
  MenuEntry entry;
  entry.id = std::move(id);
  entry.label = std::move(label);
  entry.enabled = enabled;
  return entry;
}

// A check entry whose mark starts set or clear.
MenuEntry check(std::string id, std::string label, bool checked) {
  MenuEntry entry = item(std::move(id), std::move(label));
  entry.kind = MenuEntry::Kind::check;
  entry.checked = checked;
  return entry;
}

MenuEntry submenu(std::string label, std::vector<MenuEntry> children) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::submenu;
  entry.label = std::move(label);
  entry.children = std::move(children);
  return entry;
}

MenuEntry separator() {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::separator;
  return entry;
}

// Five top-level entries: an item, a checked entry, a submenu with one checked and one clear
// choice, a separator and a disabled item. The tests below rely on these positions, 0 to 4.
std::vector<MenuEntry> full_menu() {
  return {item("open", "Open"), check("notify", "Notify & remind", true),
          submenu("Size", {check("small", "Small", true), check("large", "Large", false)}),
          separator(), item("off", "Off", false)};
}

// Assumes the menu was made by this tray, whose native part is a PopupMenu.
HMENU handle_of(const Menu& menu) {
  return static_cast<const PopupMenu*>(menu.native.get())->handle();
}

struct Seen {
  // Ids of the chosen items, in the order chosen.
  std::vector<std::string> menu_ids;
  // Every icon event, presses and releases alike.
  std::vector<TrayIconEvent> icon_events;
};

// Creates the icon; its handlers record into the returned record.
std::shared_ptr<Seen> create(const std::string& id, Menu menu) {
  // Both handlers share this record, so it outlives the function and later events still reach the
  // test.
  auto seen = std::make_shared<Seen>();
  TrayIconDefinition definition;
  definition.id = id;
  definition.icon = test_icon();
  definition.tooltip = "Peloryn test";
  definition.menu = std::move(menu);
  // With this off, left clicks reach only on_icon_event, which the left-click tests rely on.
  definition.menu_on_left_click = false;
  definition.on_menu_event = [seen](App& app, const TrayMenuEvent& event) {
    // Menu choices must reach the handler on the main thread.
    EXPECT_TRUE(app.is_main_thread());
    seen->menu_ids.push_back(event.id);
  };
  definition.on_icon_event = [seen](App&, const TrayIconEvent& event) {
    seen->icon_events.push_back(event);
  };
  const Status created = app().tray().create_icon(std::move(definition));
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
  return seen;
}

// The system's own answer for this icon: a modify succeeds only for an
// icon that is in the notification area.
bool in_notification_area(UINT number) {
  // A successful probe also replaces the icon's tooltip with "probe".
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = app().notify_tray().window();
  data.uID = number;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"probe");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// The shell's callback for an icon, as version 4 sends it.
void shell_callback(UINT number, UINT event, POINT anchor) {
  // Version 4 puts the anchor in wParam, x in the low word and y in the high word, and puts the
  // event in lParam's low word with the icon number in its high word. For icon 3 right-clicked at
  // {200, 300}, lParam is MAKELPARAM(WM_CONTEXTMENU, 3).
  SendMessageW(app().notify_tray().window(), NotifyTray::CALLBACK_MESSAGE,
               MAKEWPARAM(anchor.x, anchor.y), MAKELPARAM(event, number));
}

// Keys typed once the menu is up (a timer of the menu's own loop sends
// them), and a later timer that closes a menu nobody answered.
std::vector<WORD>& pending_keys() {
  // Filled by choose_with_keys or a test and emptied by type_keys, so only one menu is answered at
  // a time.
  static std::vector<WORD> keys;
  return keys;
}

void CALLBACK type_keys(HWND, UINT, UINT_PTR timer, DWORD) {
  // Not before the menu is up (the shell may take its time with a click).
  const HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu == nullptr || !IsWindowVisible(menu)) return;
  // The timer is killed before typing, so the keys go in once. Each key is a press and a release,
  // so two keys make four inputs.
  KillTimer(nullptr, timer);
  std::vector<INPUT> inputs;
  for (const WORD key : pending_keys()) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  pending_keys().clear();
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void CALLBACK give_up(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  // Closes whatever menu is open, which lets the blocked call that opened it return.
  EndMenu();
}

// Right-clicks the icon and types the keys into the menu that opens.
void choose_with_keys(UINT number, std::vector<WORD> keys) {
  pending_keys() = std::move(keys);
  // Thread timers with no window fire only while messages are dispatched, which the menu's own
  // loop does.
  const UINT_PTR typing = SetTimer(nullptr, 0, 100, type_keys);
  const UINT_PTR safety = SetTimer(nullptr, 0, 8000, give_up);
  // Returns once the menu has closed, by a choice, by Escape or by give_up.
  shell_callback(number, WM_CONTEXTMENU, {200, 300});
  // Killing both timers keeps a late tick from typing into, or closing, a later menu. pump then
  // runs whatever is left in the queue.
  KillTimer(nullptr, typing);
  KillTimer(nullptr, safety);
  pump();
}

TEST(Tray, MenuHoldsMarksSubmenusSeparatorsAndDisabledItems) {
  auto menu = app().tray().create_menu(full_menu());
  ASSERT_TRUE(menu.ok()) << menu.error();
  const HMENU handle = handle_of(menu.value());
  ASSERT_EQ(GetMenuItemCount(handle), 5);
  struct Expected {
    int position;
    const wchar_t* text;  // none for the separator
    bool checked;
    bool disabled;
    bool has_submenu;
  };
  // Menu text doubles the & because a single one marks the access key, so "Notify & remind" reads
  // "Notify && remind".
  const Expected table[] = {
      {0, L"Open", false, false, false}, {1, L"Notify && remind", true, false, false},
      {2, L"Size", false, false, true},  {3, nullptr, false, false, false},
      {4, L"Off", false, true, false},
  };
  for (const Expected& row : table) {
    wchar_t text[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 63;
    ASSERT_TRUE(GetMenuItemInfoW(handle, row.position, TRUE, &info)) << row.position;
    // A separator is known by its type; the row's text is nullptr exactly for that row.
    EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, row.text == nullptr) << row.position;
    EXPECT_EQ(info.hSubMenu != nullptr, row.has_submenu) << row.position;
    if (row.text == nullptr) continue;  // a separator's state is the system's
    EXPECT_STREQ(text, row.text) << row.position;
    EXPECT_EQ((info.fState & MFS_CHECKED) != 0, row.checked) << row.position;
    EXPECT_EQ((info.fState & MF_GRAYED) != 0, row.disabled) << row.position;
  }
  // The Size submenu at position 2 keeps its own marks: Small set, Large clear.
  const HMENU size = GetSubMenu(handle, 2);
  ASSERT_EQ(GetMenuItemCount(size), 2);
  EXPECT_EQ(GetMenuState(size, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(size, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
}

TEST(Tray, AnItemWithoutIdFailsTheMenu) {
  // The nameless item sits inside a submenu, so the check reaches nested entries. The whole menu
  // fails, and the error names the item's label.
  auto menu =
      app().tray().create_menu({item("ok", "Fine"), submenu("More", {item("", "Nameless")})});
  ASSERT_FALSE(menu.ok());
  EXPECT_NE(menu.error().find("Nameless"), std::string::npos);
}

TEST(Tray, ChoicesInTheRightClickMenuReachTheMenuHandler) {
  auto menu = app().tray().create_menu(full_menu());
  ASSERT_TRUE(menu.ok());
  const auto seen = create("tray-choices", menu.value());
  const UINT number = app().notify_tray().icon_number("tray-choices").value();
  struct Case {
    std::vector<WORD> keys;
    std::vector<std::string> chosen;
  };
  // The menu opens with nothing selected, so one Down selects Open. Three Downs reach Size; Right
  // opens it with Small selected, and one more Down gives Large. Escape chooses nothing.
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, {"open"}},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, {"notify"}},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, {"large"}},
      {{VK_ESCAPE}, {}},
  };
  for (const Case& row : cases) {
    // Cleared each round so every row sees only its own choice.
    seen->menu_ids.clear();
    choose_with_keys(number, row.keys);
    EXPECT_EQ(seen->menu_ids, row.chosen) << row.keys.size() << " keys";
  }
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-choices"));
}

// Where wine's own tray shows the last icon added, on the screen.
std::optional<POINT> icon_on_screen() {
  // Wine's tray window. Without it the clicking test stops with its message.
  const HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
  if (tray == nullptr) return std::nullopt;
  std::optional<POINT> last;
  EnumChildWindows(
      tray,
      [](HWND child, LPARAM found) -> BOOL {
        RECT rect{};
        GetWindowRect(child, &rect);
        *reinterpret_cast<std::optional<POINT>*>(found) =
            POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&last));
  return last;
}

void click(POINT at, DWORD down, DWORD up) {
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) input.type = INPUT_MOUSE;
  // Absolute input runs from 0 to 65535 across the screen. On a 1920-pixel screen, x 959 becomes
  // MulDiv(959, 65535, 1919) = 32750.
  inputs[0].mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  inputs[0].mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // The move comes first, so the press and release land on that point.
  inputs[1].mi.dwFlags = down;
  inputs[2].mi.dwFlags = up;
  SendInput(3, inputs, sizeof(INPUT));
}

TEST(Tray, ClicksOnTheShellsIconReachTheProgram) {
  auto menu = app().tray().create_menu(full_menu());
  const auto seen = create("tray-clicked", menu.value());
  const auto at = icon_on_screen();
  ASSERT_TRUE(at.has_value()) << "wine's tray shows no icon";

  // The left button: the icon handler's left click, no menu.
  click(*at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  const auto left_release = [&] {
    return std::any_of(seen->icon_events.begin(), seen->icon_events.end(),
                       [](const TrayIconEvent& event) {
                         return event.kind == TrayIconEvent::Kind::click &&
                                event.button == TrayIconEvent::Button::left &&
                                event.state == TrayIconEvent::ButtonState::up;
                       });
  };
  // The click travels through the shell, so the test waits for the release event instead of
  // checking at once.
  ASSERT_TRUE(pump_until(left_release));
  EXPECT_TRUE(seen->menu_ids.empty());

  // The right button: the menu, answered from the keyboard.
  pending_keys() = {VK_DOWN, VK_RETURN};
  const UINT_PTR typing = SetTimer(nullptr, 0, 100, type_keys);
  const UINT_PTR safety = SetTimer(nullptr, 0, 8000, give_up);
  click(*at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(pump_until([&] { return !seen->menu_ids.empty(); }));
  KillTimer(nullptr, typing);
  KillTimer(nullptr, safety);
  EXPECT_EQ(seen->menu_ids, (std::vector<std::string>{"open"}));
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-clicked"));
}

TEST(Tray, LeftButtonReleaseIsTheIconsLeftClick) {
  auto menu = app().tray().create_menu({item("open", "Open")});
  const auto seen = create("tray-left", menu.value());
  const UINT number = app().notify_tray().icon_number("tray-left").value();
  // The press and the release both arrive as icon events; only the release is the click, at the
  // anchor that was sent.
  shell_callback(number, WM_LBUTTONDOWN, {40, 50});
  shell_callback(number, WM_LBUTTONUP, {40, 50});
  ASSERT_EQ(seen->icon_events.size(), 2u);
  const TrayIconEvent& release = seen->icon_events.back();
  EXPECT_EQ(release.kind, TrayIconEvent::Kind::click);
  EXPECT_EQ(release.button, TrayIconEvent::Button::left);
  EXPECT_EQ(release.state, TrayIconEvent::ButtonState::up);
  EXPECT_EQ(release.position, (PhysicalPosition{40, 50}));
  EXPECT_EQ(seen->icon_events.front().state, TrayIconEvent::ButtonState::down);
  EXPECT_TRUE(seen->menu_ids.empty());
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-left"));
}

TEST(Tray, SetMenuReplacesTheMenu) {
  HMENU old_handle = nullptr;
  std::shared_ptr<Seen> seen;
  {
    // The scope ends here, so the test's own copy of the first menu is gone before the menu is
    // replaced.
    auto first = app().tray().create_menu({item("first", "First")});
    old_handle = handle_of(first.value());
    seen = create("tray-replaced", first.value());
  }
  auto second = app().tray().create_menu({item("a", "A"), item("b", "B")});
  ASSERT_TRUE(app().tray().set_menu("tray-replaced", second.value()));
  // The icon held the last reference to its old menu.
  EXPECT_FALSE(IsMenu(old_handle));
  EXPECT_TRUE(IsMenu(handle_of(second.value())));
  // Two Downs choose the new menu's second item, so the handler sees "b".
  choose_with_keys(app().notify_tray().icon_number("tray-replaced").value(),
                   {VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(seen->menu_ids, (std::vector<std::string>{"b"}));
  EXPECT_FALSE(app().tray().set_menu("no-such-icon", second.value()));
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-replaced"));
}

TEST(Tray, IconIsInTheNotificationAreaUntilRemoved) {
  auto menu = app().tray().create_menu({item("open", "Open")});
  (void)create("tray-area", menu.value());
  EXPECT_TRUE(app().tray().has_icon("tray-area"));
  const UINT number = app().notify_tray().icon_number("tray-area").value();
  EXPECT_TRUE(in_notification_area(number));
  ASSERT_TRUE(app().notify_tray().remove_icon("tray-area"));
  EXPECT_FALSE(app().tray().has_icon("tray-area"));
  // Once the icon is removed, the system's modify fails as well.
  EXPECT_FALSE(in_notification_area(number));
}

TEST(Tray, ANewTaskbarGetsTheIconsAgain) {
  auto menu = app().tray().create_menu({item("open", "Open")});
  (void)create("tray-again", menu.value());
  const UINT number = app().notify_tray().icon_number("tray-again").value();
  // The old taskbar went with its icons.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = app().notify_tray().window();
  data.uID = number;
  // Deletes the icon behind the application's back, as happens when the taskbar holding it goes
  // away.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(in_notification_area(number));
  // The registered TaskbarCreated message, which a new taskbar sends; the tray window answers by
  // adding its icons again.
  SendMessageW(app().notify_tray().window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(in_notification_area(number));
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-again"));
}

TEST(Tray, IconsNeedAnIdOfTheirOwnAndAPicture) {
  auto menu = app().tray().create_menu({item("open", "Open")});
  (void)create("tray-once", menu.value());
  TrayIconDefinition twice;
  twice.id = "tray-once";
  twice.icon = test_icon();
  twice.menu = menu.value();
  // A second icon under an id already in use is refused.
  EXPECT_FALSE(app().tray().create_icon(twice));
  TrayIconDefinition broken;
  broken.id = "tray-broken";
  // Three bytes cannot make a 16 by 16 picture. The icon is refused with an error naming the
  // picture, and nothing is registered.
  broken.icon = Icon{16, 16, {1, 2, 3}};
  broken.menu = menu.value();
  const Status refused = app().tray().create_icon(broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("picture"), std::string::npos);
  EXPECT_FALSE(app().tray().has_icon("tray-broken"));
  EXPECT_TRUE(app().notify_tray().remove_icon("tray-once"));
}

}  // namespace
}  // namespace peloryn::shell::win32::test
