#pragma once
// The state that the headless app and its windows share. One mutex guards
// the records; the main-thread queue has its own so that work may post.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peloryn/shell/headless.h"

namespace peloryn::shell {

struct WindowRecord {
  LogicalSize inner_size;
  PhysicalPosition position;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool closed = false;
  std::optional<bool> backdrop_requested;
  std::set<WindowOperation> failing;
  std::vector<std::shared_ptr<WindowEventHandler>> handlers;
};

struct HeadlessState {
  // Main-thread queue.
  std::mutex queue_mutex;
  std::condition_variable queue_changed;
  std::deque<std::function<void()>> queue;
  std::optional<int> exit_code;
  std::uint64_t wakes = 0;  // answers and other news for a waiting pump
  std::atomic<std::thread::id> main_thread{std::this_thread::get_id()};

  // Records and switches.
  mutable std::mutex mutex;
  std::vector<Monitor> monitors;
  std::set<HeadlessFacility> failing;
  std::map<std::string, std::shared_ptr<HeadlessWindow>, std::less<>> windows;
  std::map<const HeadlessWindow*, WindowRecord> window_records;
  std::vector<std::string> journal;
  std::vector<EmittedEvent> events;
  std::vector<PostedNotification> notifications;
  std::vector<std::string> urls;
  std::vector<bool> autostart_changes;
  bool autostart_enabled = false;
  std::vector<TrayIconDefinition> tray_icons;
  std::vector<TrayMenuChange> tray_menu_changes;
  UserNotificationState notification_state = UserNotificationState::accepts_notifications;
  bool another_instance_running = false;
  bool backdrop_available = false;
  std::optional<std::string> failing_menu_entry;

  bool fails(HeadlessFacility facility) const {
    std::lock_guard lock(mutex);
    return failing.count(facility) != 0;
  }
  void note(std::string entry) {
    std::lock_guard lock(mutex);
    journal.push_back(std::move(entry));
  }
  // Queues work for the main thread; false when the switch says so.
  bool post(std::function<void()> work) {
    if (fails(HeadlessFacility::post_to_main_thread)) return false;
    {
      std::lock_guard lock(queue_mutex);
      queue.push_back(std::move(work));
    }
    queue_changed.notify_all();
    return true;
  }
  void wake() {
    {
      std::lock_guard lock(queue_mutex);
      ++wakes;
    }
    queue_changed.notify_all();
  }
};

}  // namespace peloryn::shell
