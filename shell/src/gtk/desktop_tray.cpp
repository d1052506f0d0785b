#include "desktop_tray.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <system_error>

#include "peloryn/shell/app.h"
#include "tray_host.h"

namespace peloryn::shell::gtk {

namespace {

// Told the id of an activated item, or `click` for the stand-in of the
// icon's left click.
using MenuTarget = std::function<void(const std::string& id, bool click)>;

}  // namespace

// A GTK menu made by create_menu; the items report to whatever icon the
// menu is attached to. The menu belongs to its GTK toplevel, and the
// indicator destroys a menu that it replaces, so only a weak reference is
// kept here. Not in the unnamed namespace: DesktopTray::IconState holds one,
// and GCC refuses a member of a type with internal linkage once this file
// is compiled in one unit with others.
struct NativeMenu {
  GWeakRef menu;
  std::shared_ptr<MenuTarget> target = std::make_shared<MenuTarget>();
  bool has_click_item = false;

  explicit NativeMenu(GtkWidget* widget) { g_weak_ref_init(&menu, widget); }
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;
  // Copies of a Menu may die on any thread; GTK objects die on the main one.
  ~NativeMenu() {
    auto held = std::make_shared<GtkWidget*>(static_cast<GtkWidget*>(g_weak_ref_get(&menu)));
    g_weak_ref_clear(&menu);
    if (*held == nullptr) return;
    MainThread::post([held] {
      if (gtk_menu_get_attach_widget(GTK_MENU(*held)) == nullptr) gtk_widget_destroy(*held);
      g_object_unref(*held);
    });
  }
  // A strong reference for the caller, or null once the menu is gone.
  GtkWidget* take() const {
    return static_cast<GtkWidget*>(g_weak_ref_get(const_cast<GWeakRef*>(&menu)));
  }
};

namespace {

struct ItemData {
  std::weak_ptr<MenuTarget> target;
  std::string id;
  bool click = false;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto& item = *static_cast<const ItemData*>(data);
  if (const auto target = item.target.lock(); target && *target) (*target)(item.id, item.click);
}

void connect_item(GtkWidget* item, const std::shared_ptr<MenuTarget>& target, const std::string& id,
                  bool click = false) {
  auto data = std::make_unique<ItemData>(ItemData{target, id, click});
  g_signal_connect_data(
      item, "activate", G_CALLBACK(on_item_activate), data.release(),
      [](gpointer held, GClosure*) { std::unique_ptr<ItemData>(static_cast<ItemData*>(held)); },
      GConnectFlags{});
}

Result<GtkWidget*> make_item(const MenuEntry& entry, const std::shared_ptr<MenuTarget>& target);

Result<GtkWidget*> make_menu(const std::vector<MenuEntry>& entries,
                             const std::shared_ptr<MenuTarget>& target) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& entry : entries) {
    auto item = make_item(entry, target);
    if (!item) {
      gtk_widget_destroy(menu);
      return Error{item.error()};
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item.value());
  }
  gtk_widget_show_all(menu);
  return menu;
}

Result<GtkWidget*> make_item(const MenuEntry& entry, const std::shared_ptr<MenuTarget>& target) {
  if (entry.kind == MenuEntry::Kind::separator) return gtk_separator_menu_item_new();
  if (entry.id.empty() && entry.kind != MenuEntry::Kind::submenu) {
    return Error{"menu item `" + entry.label + "` has no id"};
  }
  GtkWidget* item = nullptr;
  if (entry.kind == MenuEntry::Kind::submenu) {
    auto submenu = make_menu(entry.children, target);
    if (!submenu) return Error{submenu.error()};
    item = gtk_menu_item_new_with_label(entry.label.c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu.value());
  } else if (entry.kind == MenuEntry::Kind::check) {
    item = gtk_check_menu_item_new_with_label(entry.label.c_str());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
    connect_item(item, target, entry.id);  // after the state, which would activate it
  } else {
    item = gtk_menu_item_new_with_label(entry.label.c_str());
    connect_item(item, target, entry.id);
  }
  gtk_widget_set_sensitive(item, entry.enabled);
  return item;
}

std::string file_safe(std::string_view id) {
  std::string out;
  for (const char c : id) out += (g_ascii_isalnum(c) || c == '-' || c == '_') ? c : '_';
  return out.empty() ? "icon" : out;
}

bool is_valid_picture(const Icon& icon) {
  return icon.width != 0 && icon.height != 0 &&
         icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4;
}

// The indicator takes its picture from a file by icon name.
Status write_picture(const Icon& icon, const std::filesystem::path& dir, const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return Error{"cannot create " + dir.string() + ": " + error.message()};
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width) * 4, nullptr, nullptr);
  const std::string path = (dir / (name + ".png")).string();
  GError* failure = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &failure, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = failure != nullptr ? failure->message : "cannot write " + path;
    g_clear_error(&failure);
    std::filesystem::remove(path, error);  // what a full disk let through
    return Error{std::move(message)};
  }
  return {};
}

// A picture that can't be written (a full disk, a file where its folder
// should be) costs the icon its picture only: its menu, with Quit, still
// shows. Said on the standard error stream, as the missing tray host is.
AppIndicator* new_indicator(const TrayIconDefinition& definition, const std::filesystem::path& dir,
                            const std::string& name, std::string_view product) {
  const auto category = APP_INDICATOR_CATEGORY_APPLICATION_STATUS;
  const Status written = write_picture(definition.icon, dir, name);
  if (written) {
    return app_indicator_new_with_path(definition.id.c_str(), name.c_str(), category, dir.c_str());
  }
  std::fprintf(stderr,
               "%.*s: the tray icon shows without its picture, which could not be "
               "written: %s\n",
               static_cast<int>(product.size()), product.data(), written.error().c_str());
  return app_indicator_new(definition.id.c_str(), "", category);
}

// What the menu's first item reports: the left-button release that the
// indicator itself never tells.
TrayIconEvent left_click() {
  TrayIconEvent event;
  event.kind = TrayIconEvent::Kind::click;
  event.button = TrayIconEvent::Button::left;
  event.state = TrayIconEvent::ButtonState::up;
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display == nullptr ? nullptr : gdk_display_get_default_seat(display);
  if (GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat)) {
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor == nullptr ? 1 : gdk_monitor_get_scale_factor(monitor);
    event.position = {x * scale, y * scale};
  }
  return event;
}

}  // namespace

struct DesktopTray::IconState {
  TrayIconDefinition definition;
  AppIndicator* indicator = nullptr;
  std::shared_ptr<const NativeMenu> menu;
  ~IconState() {
    if (indicator != nullptr) g_object_unref(indicator);
  }
};

DesktopTray::DesktopTray(App& app, const MainThread& main, std::filesystem::path icon_dir)
    : app_(app), main_(main), icon_dir_(std::move(icon_dir)) {}

DesktopTray::~DesktopTray() = default;

Result<Menu> DesktopTray::create_menu(std::vector<MenuEntry> entries) {
  return main_.call<Result<Menu>>([&entries]() -> Result<Menu> {
    auto target = std::make_shared<MenuTarget>();
    auto menu = make_menu(entries, target);
    if (!menu) return Error{menu.error()};
    auto native = std::make_shared<NativeMenu>(menu.value());
    native->target = std::move(target);
    return Menu{std::move(entries), std::shared_ptr<const void>(native, native.get())};
  });
}

Status DesktopTray::attach_menu(IconState& icon, const Menu& menu) {
  std::shared_ptr<const NativeMenu> native =
      std::static_pointer_cast<const NativeMenu>(menu.native);
  GtkWidget* widget = native ? native->take() : nullptr;
  if (widget == nullptr) {
    auto rebuilt = create_menu(menu.entries);
    if (!rebuilt) return Error{rebuilt.error()};
    native = std::static_pointer_cast<const NativeMenu>(rebuilt.value().native);
    widget = native->take();
  }
  // The menu's items report to the icon it is attached to now.
  auto& attached = const_cast<NativeMenu&>(*native);
  *attached.target = [this, &icon](const std::string& id, bool click) {
    if (click) {
      if (icon.definition.on_icon_event) icon.definition.on_icon_event(app_, left_click());
    } else if (icon.definition.on_menu_event) {
      icon.definition.on_menu_event(app_, TrayMenuEvent{id});
    }
  };
  if (!attached.has_click_item) {
    const std::string label =
        icon.definition.tooltip.empty() ? app_.context().product_name : icon.definition.tooltip;
    GtkWidget* click = gtk_menu_item_new_with_label(label.c_str());
    connect_item(click, attached.target, {}, true);
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_menu_shell_prepend(GTK_MENU_SHELL(widget), separator);
    gtk_menu_shell_prepend(GTK_MENU_SHELL(widget), click);
    gtk_widget_show(click);
    gtk_widget_show(separator);
    attached.has_click_item = true;
  }
  // The indicator checks its middle-click target against the new menu;
  // the old target goes first.
  app_indicator_set_secondary_activate_target(icon.indicator, nullptr);
  app_indicator_set_menu(icon.indicator, GTK_MENU(widget));
  // A middle click on the icon, where the panel offers it, does the same.
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  if (children != nullptr) {
    app_indicator_set_secondary_activate_target(icon.indicator, GTK_WIDGET(children->data));
  }
  g_list_free(children);
  g_object_unref(widget);
  icon.menu = std::move(native);
  return {};
}

Status DesktopTray::create_icon(TrayIconDefinition definition) {
  return main_.call<Status>([this, &definition]() -> Status {
    if (definition.id.empty()) return Error{"the tray icon has no id"};
    if (icons_.find(definition.id) != icons_.end()) {
      return Error{"tray icon `" + definition.id + "` exists already"};
    }
    if (!is_valid_picture(definition.icon)) return Error{"the tray icon has no valid picture"};
    const std::string name =
        "tray-" + file_safe(definition.id) + "-" + std::to_string(++picture_serial_);
    auto icon = std::make_unique<IconState>();
    icon->indicator = new_indicator(definition, icon_dir_, name, app_.context().product_name);
    app_indicator_set_title(icon->indicator, definition.tooltip.c_str());
    const Menu menu = definition.menu;
    icon->definition = std::move(definition);
    IconState& state = *icon;
    icons_.emplace(state.definition.id, std::move(icon));
    if (Status attached = attach_menu(state, menu); !attached) {
      icons_.erase(state.definition.id);
      return attached;
    }
    app_indicator_set_status(state.indicator, APP_INDICATOR_STATUS_ACTIVE);
    if (!tray_host_present()) warn_without_tray_host(app_.context().product_name, ::getpid());
    return {};
  });
}

bool DesktopTray::has_icon(std::string_view id) {
  return main_.call<bool>([this, id] { return icons_.find(id) != icons_.end(); });
}

Status DesktopTray::set_menu(std::string_view id, Menu menu) {
  return main_.call<Status>([this, id, &menu]() -> Status {
    const auto it = icons_.find(id);
    if (it == icons_.end()) return Error{"no tray icon `" + std::string(id) + "`"};
    return attach_menu(*it->second, menu);
  });
}

AppIndicator* DesktopTray::indicator(std::string_view id) const {
  const auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second->indicator;
}

}  // namespace peloryn::shell::gtk
