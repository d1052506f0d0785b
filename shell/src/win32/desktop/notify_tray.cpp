/*
 * Keeps each tray icon's state in a map keyed by id, together with a number the shell knows it by.
 * The public calls run on the main thread through MainThread::call, create the hidden window on
 * first use and speak to the shell with Shell_NotifyIconW. The shell's callbacks arrive at
 * procedure, which maps the number back to the state, turns mouse messages into icon events and
 * shows the popup menu; on TaskbarCreated it adds every icon again.
 */
#include "desktop/notify_tray.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "desktop/text.h"
#include "desktop/window_classes.h"
#include "peloryn/shell/app.h"

namespace peloryn::shell::win32 {

namespace {

template <std::size_t N>
void copy_text(wchar_t (&target)[N], std::string_view text) {
  const std::wstring wide = widen(text);
  // Truncates to fit, with room for the terminator: a 200-character tip in the 128-slot szTip
  // keeps 127.
  const std::size_t count = std::min(wide.size(), N - 1);
  std::copy_n(wide.begin(), count, target);
  target[count] = L'\0';
}

// The shell tells icons apart by window and uID, so every request starts from these two.
NOTIFYICONDATAW base_data(HWND window, UINT number) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = number;
  return data;
}

// The menu of a Menu value, made on the main thread by create_menu.
std::shared_ptr<PopupMenu> popup_of(const Menu& menu) {
  // Null when the Menu carries no native menu; otherwise the pointer that create_menu stored, with
  // ownership shared.
  return std::const_pointer_cast<PopupMenu>(std::static_pointer_cast<const PopupMenu>(menu.native));
}

}  // namespace

NotifyTray::NotifyTray(App& app, const MainThread& main) : app_(app), main_(main) {}

NotifyTray::~NotifyTray() {
  // Each icon leaves the notification area while window_ still exists to name it.
  for (const auto& [id, icon] : icons_) delete_from_shell(*icon);
  icons_.clear();
  if (window_ != nullptr) {
    // Clearing the user data sends any later message to DefWindowProc instead of this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

Status NotifyTray::ensure_window() {
  if (window_ != nullptr) return {};
  // A hidden top-level window: a message-only one would not hear the
  // "TaskbarCreated" broadcast.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, register_class(TRAY_CLASS, procedure), L"", WS_POPUP,
                            0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return Error{last_error_text("cannot create the tray window")};
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The id of the shell's broadcast; procedure compares each message with it.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  return {};
}

Result<Menu> NotifyTray::create_menu(std::vector<MenuEntry> entries) {
  // entries is captured by reference, which holds because call waits for the answer; the Menu's
  // native pointer shares ownership of the PopupMenu.
  return main_.call<Result<Menu>>([&entries]() -> Result<Menu> {
    auto menu = PopupMenu::create(entries);
    if (!menu) return Error{menu.error()};
    std::shared_ptr<const PopupMenu> native = menu.value();
    return Menu{std::move(entries), std::shared_ptr<const void>(native, native.get())};
  });
}

bool NotifyTray::add_to_shell(const IconState& icon) const {
  NOTIFYICONDATAW data = base_data(window_, icon.number);
  // NIF_SHOWTIP keeps the standard tooltip, which version 4 does not show otherwise.
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = CALLBACK_MESSAGE;
  data.hIcon = icon.picture.get();
  copy_text(data.szTip, icon.definition.tooltip);
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  // Version 4 decides the layout of the callback messages that on_callback decodes.
  data.uVersion = NOTIFYICON_VERSION_4;
  return Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

void NotifyTray::delete_from_shell(const IconState& icon) const {
  NOTIFYICONDATAW data = base_data(window_, icon.number);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

Status NotifyTray::create_icon(TrayIconDefinition definition) {
  return main_.call<Status>([this, &definition]() -> Status {
    if (definition.id.empty()) return Error{"the tray icon has no id"};
    if (icons_.find(definition.id) != icons_.end()) {
      return Error{"tray icon `" + definition.id + "` exists already"};
    }
    if (Status window = ensure_window(); !window) return window;
    auto icon = std::make_unique<IconState>();
    icon->picture = make_icon(definition.icon);
    if (!icon->picture) return Error{"the tray icon has no valid picture"};
    // A menu made by create_menu is used as it is; otherwise one is built from the Menu's entries.
    icon->menu = popup_of(definition.menu);
    if (!icon->menu) {
      auto made = PopupMenu::create(definition.menu.entries);
      if (!made) return Error{made.error()};
      icon->menu = made.value();
    }
    // Numbers start at 1 and only grow, so a removed icon's number is not given out again.
    icon->number = next_number_++;
    icon->definition = std::move(definition);
    // The icon's menu lives in `menu` only, so that a replaced one goes.
    icon->definition.menu = {};
    // Without a taskbar yet (a start at sign-in can be early) the icon
    // comes with the shell's "TaskbarCreated".
    if (!add_to_shell(*icon) && FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr) {
      return Error{last_error_text("cannot add the tray icon")};
    }
    // The key is copied before icon is moved into the map.
    const std::string id = icon->definition.id;
    icons_.emplace(id, std::move(icon));
    return {};
  });
}

bool NotifyTray::has_icon(std::string_view id) {
  // id is captured by value as a view; call blocks until the answer, so the text it views is still
  // alive.
  return main_.call<bool>([this, id] { return icons_.find(id) != icons_.end(); });
}

Status NotifyTray::set_menu(std::string_view id, Menu menu) {
  return main_.call<Status>([this, id, &menu]() -> Status {
    const auto it = icons_.find(id);
    if (it == icons_.end()) return Error{"no tray icon `" + std::string(id) + "`"};
    auto popup = popup_of(menu);
    if (!popup) {
      auto made = PopupMenu::create(menu.entries);
      if (!made) return Error{made.error()};
      popup = made.value();
    }
    it->second->menu = std::move(popup);
    return {};
  });
}

Status NotifyTray::remove_icon(std::string_view id) {
  return main_.call<Status>([this, id]() -> Status {
    const auto it = icons_.find(id);
    if (it == icons_.end()) return Error{"no tray icon `" + std::string(id) + "`"};
    // Out of the shell first, while the state still holds the number.
    delete_from_shell(*it->second);
    icons_.erase(it);
    return {};
  });
}

Status NotifyTray::show_balloon(std::string_view title, std::string_view body) {
  return main_.call<Status>([this, title, body]() -> Status {
    if (icons_.empty()) return Error{"no tray icon to show a balloon on"};
    // std::map orders by id, so this is the icon whose id sorts first, not the one made first.
    const IconState& icon = *icons_.begin()->second;
    NOTIFYICONDATAW data = base_data(window_, icon.number);
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;  // the program plays its own sounds
    copy_text(data.szInfoTitle, title);
    copy_text(data.szInfo, body);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data))
      return Error{last_error_text("cannot show the balloon")};
    return {};
  });
}

// No hop to the main thread here; callers must already be on it.
std::optional<UINT> NotifyTray::icon_number(std::string_view id) const {
  const auto it = icons_.find(id);
  if (it == icons_.end()) return std::nullopt;
  return it->second->number;
}

NotifyTray::IconState* NotifyTray::icon_by_number(UINT number) {
  for (const auto& [id, icon] : icons_) {
    if (icon->number == number) return icon.get();
  }
  return nullptr;
}

void NotifyTray::icon_event(IconState& icon, TrayIconEvent event) {
  if (icon.definition.on_icon_event) icon.definition.on_icon_event(app_, event);
}

void NotifyTray::on_callback(WPARAM wparam, LPARAM lparam) {
  // With version 4, lParam's high word is the icon's uID and its low word the mouse or menu
  // message.
  const UINT number = HIWORD(lparam);
  IconState* icon = icon_by_number(number);
  if (icon == nullptr) return;
  // Version 4: the event in the low word, the anchor point in wParam.
  const POINT anchor{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
  TrayIconEvent event;
  event.position = {anchor.x, anchor.y};
  using Kind = TrayIconEvent::Kind;
  using Button = TrayIconEvent::Button;
  using State = TrayIconEvent::ButtonState;
  const auto send = [&](Kind kind, Button button, State state) {
    event.kind = kind;
    event.button = button;
    event.state = state;
    icon_event(*icon, event);
  };
  switch (LOWORD(lparam)) {
    case WM_LBUTTONDOWN:
      send(Kind::click, Button::left, State::down);
      break;
    case WM_LBUTTONUP:
      send(Kind::click, Button::left, State::up);
      icon = icon_by_number(number);  // the handler may have removed it
      if (icon != nullptr && icon->definition.menu_on_left_click) show_menu(*icon, anchor);
      break;
    case WM_LBUTTONDBLCLK:
      send(Kind::double_click, Button::left, State::up);
      break;
    case WM_RBUTTONDOWN:
      send(Kind::click, Button::right, State::down);
      break;
    case WM_RBUTTONUP:
      send(Kind::click, Button::right, State::up);
      break;
    case WM_MBUTTONUP:
      send(Kind::click, Button::middle, State::up);
      break;
    case WM_MOUSEMOVE:
      // Movement carries no button; left and up only fill the fields.
      send(Kind::move, Button::left, State::up);
      break;
    case WM_CONTEXTMENU:
      // The shell's request for the context menu opens it.
      show_menu(*icon, anchor);
      break;
    default:
      break;
  }
}

void NotifyTray::show_menu(IconState& icon, POINT anchor) {
  // Held while it shows: a handler may replace the icon's menu meanwhile.
  const std::shared_ptr<PopupMenu> menu = icon.menu;
  if (!menu) return;
  // The id is kept rather than the reference, since work run during the menu's modal loop may
  // remove the icon.
  const std::string icon_id = icon.definition.id;
  // The foreground rules: without the foreground the menu would not close
  // on a click elsewhere, and the empty message after it lets the next
  // one open at once.
  SetForegroundWindow(window_);
  // Follows the user's setting for which side menus drop to.
  const UINT alignment =
      GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  // TPM_RETURNCMD returns the chosen item's id instead of sending WM_COMMAND; 0 means nothing was
  // chosen.
  const auto command = static_cast<UINT>(TrackPopupMenuEx(
      menu->handle(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | alignment,
      anchor.x, anchor.y, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  if (command == 0) return;
  const auto entry = menu->entry_of(command);
  // Looked up again by id: the handler runs only if the icon still exists.
  const auto it = icons_.find(icon_id);
  if (!entry || it == icons_.end()) return;
  if (const auto& handler = it->second->definition.on_menu_event)
    handler(app_, TrayMenuEvent{*entry});
}

LRESULT CALLBACK NotifyTray::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<NotifyTray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == CALLBACK_MESSAGE) {
      self->on_callback(wparam, lparam);
      return 0;
    }
    // The check against 0 keeps message 0 from matching while taskbar_created_ is still unset.
    if (message != 0 && message == self->taskbar_created_) {
      // Failures are ignored: the icons stay in icons_ either way.
      for (const auto& [id, icon] : self->icons_) (void)self->add_to_shell(*icon);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace peloryn::shell::win32
