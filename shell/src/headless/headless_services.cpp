/*
 * Implements the desktop services as records in the shared HeadlessState. Every service call first
 * goes through check, which journals the call, rejects a facility that is named but not
 * registered, and applies the failure switch. Only then does the call read or change the records
 * under the mutex. Tray and system-state calls pass no registration name, so they are never
 * rejected for being unregistered.
 */
#include "headless_services.h"

#include <algorithm>
#include <string>

#include "peloryn/shell/backend_support.h"

namespace peloryn::shell {

namespace {

// Children come before their submenu, as the real menus are built.
bool contains_entry(const std::vector<MenuEntry>& entries, const std::string& id) {
  // Searches depth-first, so an id matches at any nesting depth.
  return std::any_of(entries.begin(), entries.end(), [&](const MenuEntry& entry) {
    return contains_entry(entry.children, id) || entry.id == id;
  });
}

}  // namespace

HeadlessServices::HeadlessServices(std::shared_ptr<HeadlessState> state,
                                   const Registrations& registrations)
    : state_(std::move(state)), registrations_(registrations) {}

// The order is journal, then registration, then switch. An unregistered facility therefore reports
// that error even while its switch is on.
Status HeadlessServices::check(HeadlessFacility facility, std::string_view registration,
                               const std::string& entry) {
  state_->note(entry);
  if (!registration.empty() && !is_registered(registrations_, registration)) {
    return Error{"headless: the " + std::string(registration) + " facility is not registered"};
  }
  if (state_->fails(facility)) return Error{"headless: " + entry + " failed"};
  return {};
}

Status HeadlessServices::show(std::string_view title, std::string_view body) {
  if (auto status = check(HeadlessFacility::notifications, registration::NOTIFICATIONS, "notify");
      !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  state_->notifications.push_back({std::string(title), std::string(body)});
  return {};
}

// The error is copied out of the Status into the Result, because the two return types differ.
Result<bool> HeadlessServices::is_enabled() {
  if (auto status =
          check(HeadlessFacility::autostart_query, registration::AUTOSTART, "autostart is_enabled");
      !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  return state_->autostart_enabled;
}

// Shared by enable and disable. Each success appends to the change log even if the value is
// unchanged, so enabling twice logs [true, true].
Status HeadlessServices::set_autostart(bool enabled, HeadlessFacility facility,
                                       const std::string& entry) {
  if (auto status = check(facility, registration::AUTOSTART, entry); !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  state_->autostart_enabled = enabled;
  state_->autostart_changes.push_back(enabled);
  return {};
}

Status HeadlessServices::enable() {
  return set_autostart(true, HeadlessFacility::autostart_enable, "autostart enable");
}

Status HeadlessServices::disable() {
  return set_autostart(false, HeadlessFacility::autostart_disable, "autostart disable");
}

// The URL is recorded verbatim and is not checked in any way.
Status HeadlessServices::open_url(std::string_view url) {
  if (auto status =
          check(HeadlessFacility::opener, registration::OPENER, "open_url " + std::string(url));
      !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  state_->urls.emplace_back(url);
  return {};
}

// Nothing is recorded on success. The returned Menu carries the entries and a null native part.
// The failing-entry switch matches an id anywhere in the tree.
Result<Menu> HeadlessServices::create_menu(std::vector<MenuEntry> entries) {
  if (auto status = check(HeadlessFacility::tray_create_menu, {}, "tray create_menu"); !status) {
    return Error{status.error()};
  }
  {
    std::lock_guard lock(state_->mutex);
    if (state_->failing_menu_entry && contains_entry(entries, *state_->failing_menu_entry)) {
      return Error{"headless: menu entry `" + *state_->failing_menu_entry + "` failed"};
    }
  }
  return Menu{std::move(entries), nullptr};
}

// Icon ids are unique. A duplicate is rejected after it has been journaled and is not stored.
Status HeadlessServices::create_icon(TrayIconDefinition definition) {
  if (auto status =
          check(HeadlessFacility::tray_create_icon, {}, "tray create_icon " + definition.id);
      !status) {
    return status;
  }
  std::lock_guard lock(state_->mutex);
  const bool taken = std::any_of(state_->tray_icons.begin(), state_->tray_icons.end(),
                                 [&](const auto& icon) { return icon.id == definition.id; });
  if (taken) return Error{"headless: a tray icon with id `" + definition.id + "` exists"};
  state_->tray_icons.push_back(std::move(definition));
  return {};
}

// No journal entry and no failure switch, so it can be called freely, for example by set_menu.
bool HeadlessServices::has_icon(std::string_view id) {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->tray_icons.begin(), state_->tray_icons.end(),
                     [&](const auto& icon) { return icon.id == id; });
}

// The menu is copied into the matching icon and also moved into the change log.
Status HeadlessServices::set_menu(std::string_view id, Menu menu) {
  if (auto status = check(HeadlessFacility::tray_set_menu, {}, "tray set_menu " + std::string(id));
      !status) {
    return status;
  }
  if (!has_icon(id)) return Error{"headless: no tray icon with id `" + std::string(id) + "`"};
  std::lock_guard lock(state_->mutex);
  for (auto& icon : state_->tray_icons) {
    if (icon.id == id) icon.menu = menu;
  }
  state_->tray_menu_changes.push_back({std::string(id), std::move(menu)});
  return {};
}

// Returns the value given in the options or by set_notification_state.
Result<UserNotificationState> HeadlessServices::user_notification_state() {
  if (auto status = check(HeadlessFacility::system_state, {}, "user_notification_state"); !status) {
    return Error{status.error()};
  }
  std::lock_guard lock(state_->mutex);
  return state_->notification_state;
}

}  // namespace peloryn::shell
