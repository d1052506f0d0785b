#pragma once
// The in-memory backend that tests run the program on. Windows, monitors,
// the tray and the desktop services are records; every request the program
// makes is kept in order, each facility and window operation can be told to
// fail, and the main-thread queue runs only when the test pumps it (or
// inside run()). Tasks run on a real TaskPool over a ManualTimerClock.
//
//   HeadlessBackend backend;                    // or HeadlessApp directly
//   auto app = Builder(...).setup(hook).build(context);
//   HeadlessApp& h = *backend.last_app();
//   h.start();                                  // windows, then the setup hook
//   auto answer = h.invoke("widget", "app_info");
//   h.clock().advance(std::chrono::hours(6));  // timers fall due

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/single_instance.h"
#include "peloryn/shell/task_pool.h"

namespace peloryn::shell {

enum class HeadlessFacility {
  notifications,
  autostart_query,
  autostart_enable,
  autostart_disable,
  opener,
  tray_create_menu,
  tray_create_icon,
  tray_set_menu,
  system_state,
  emit,
  post_to_main_thread,
  create_window,
};

enum class WindowOperation {
  set_inner_size,
  outer_position,
  set_outer_position,
  scale_factor,
  current_monitor,
  primary_monitor,
  available_monitors,
  show,
  hide,
  close,
  unminimize,
  set_focus,
  native_handle,
  set_backdrop,
  on_window_event,
};

struct EmittedEvent {
  std::optional<std::string> target;  // a window label; none for every page
  std::string name;
  nlohmann::json payload;
};

struct PostedNotification {
  std::string title;
  std::string body;
};

struct TrayMenuChange {
  std::string icon_id;
  Menu menu;
};

struct HeadlessOptions {
  // Resolved from the XDG variables and the identifier when not given.
  std::optional<AppPaths> paths;
  std::size_t workers = 2;
  std::vector<Monitor> monitors;  // the first one is the primary
  bool autostart_enabled = false;
  UserNotificationState notification_state = UserNotificationState::accepts_notifications;
  // Whether the windows' backdrop requests take effect, as on a system
  // that has one to give.
  bool backdrop_available = false;
};

struct HeadlessState;  // shared by the app and its windows
class HeadlessServices;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(std::shared_ptr<HeadlessState> state, WindowDefinition definition,
                 PhysicalPosition position);
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  const std::string& label() const override { return definition_.label; }
  Status set_inner_size(LogicalSize size) override;
  Result<PhysicalPosition> outer_position() const override;
  Status set_outer_position(PhysicalPosition position) override;
  Result<double> scale_factor() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<std::vector<Monitor>> available_monitors() const override;
  Status show() override;
  Status hide() override;
  Status close() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<NativeHandle> native_handle() const override;
  Result<bool> set_backdrop(bool on) override;
  Status on_window_event(WindowEventHandler handler) override;

  // What the test reads and does. The definition holds the desktop-layer
  // request as it was made.
  const WindowDefinition& definition() const { return definition_; }
  // The last backdrop request, none before the first.
  std::optional<bool> backdrop_requested() const;
  LogicalSize inner_size() const;
  PhysicalPosition position() const;
  bool visible() const;
  bool minimized() const;
  bool focused() const;
  bool closed() const;
  void set_minimized(bool minimized);
  // The user moved the window: the position changes and a move marked
  // `by_user` is reported (set_outer_position's moves are not marked).
  void simulate_move(PhysicalPosition position);
  void set_failure(WindowOperation operation, bool failing = true);

 private:
  Status check(WindowOperation operation, std::string_view name) const;
  void move_to(PhysicalPosition position, bool by_user);
  std::optional<Monitor> monitor_at(PhysicalPosition position) const;

  std::shared_ptr<HeadlessState> state_;
  const WindowDefinition definition_;
};

// A page call's answer, filled in when the command answers.
struct PageCall {
  bool answered() const;
  std::optional<Result<nlohmann::json>> answer() const;

  mutable std::mutex mutex;
  std::optional<Result<nlohmann::json>> result;
};

class HeadlessApp final : public App {
 public:
  HeadlessApp(Registrations registrations, AppContext context, HeadlessOptions options = {});
  ~HeadlessApp() override;

  const AppContext& context() const override { return context_; }
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowDefinition& definition) override;
  Status emit(std::string_view event, const nlohmann::json& payload) override;
  Status emit_to(std::string_view label, std::string_view event,
                 const nlohmann::json& payload) override;
  bool is_main_thread() const override;
  Status post_to_main_thread(std::function<void()> work) override;
  const AppPaths& paths() const override { return paths_; }
  TaskRuntime& tasks() override { return *pool_; }
  Notifications& notifications() override;
  Autostart& autostart() override;
  UrlOpener& opener() override;
  Tray& tray() override;
  SystemState& system_state() override;
  void exit(int code) override;
  // Starts (once) and processes the queue until exit; answers the code. When
  // another instance is running it answers 0 at once, before any setup.
  int run() override;

  // The loop's start: configured windows, then the setup hook. Once.
  void start();
  // Runs the work queued now (not what that work queues); answers how many.
  std::size_t pump();
  // Pumps until the queue is empty.
  void run_until_idle();
  // Pumps, waiting for posted work, until `done` holds; false on timeout.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

  ManualTimerClock& clock() { return *clock_; }
  TaskPool& task_pool() { return *pool_; }
  const Registrations& registrations() const { return registrations_; }
  // The facilities in the order they were started.
  const std::vector<std::string>& started_facilities() const { return started_; }

  // The test's controls.
  void set_monitors(std::vector<Monitor> monitors);  // the first one is the primary
  void set_failure(HeadlessFacility facility, bool failing = true);
  void set_another_instance_running(bool running);
  void set_notification_state(UserNotificationState state);
  // create_menu fails at the entry with this id (searched depth first).
  void set_failing_menu_entry(std::optional<std::string> id);
  // A second launch: its hand-over reaches the main thread's queue, and the
  // single-instance callback runs there once the setup step has run (a
  // hand-over before it is kept until start() has run it).
  void simulate_second_launch(std::vector<std::string> args, std::string cwd);
  // A page of the window `label` calls a command; the answer arrives once
  // the queue (and the tasks) have run.
  std::shared_ptr<PageCall> call_from_page(std::string_view label, std::string_view command,
                                           nlohmann::json args = nlohmann::json::object());
  // call_from_page, then pumps until the answer is there.
  Result<nlohmann::json> invoke(std::string_view label, std::string_view command,
                                nlohmann::json args = nlohmann::json::object(),
                                std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // The records.
  std::shared_ptr<HeadlessWindow> headless_window(std::string_view label);
  std::vector<EmittedEvent> emitted_events() const;
  // Every shell request in order: "emit * focus-section",
  // "window setup unminimize", "create_window setup", "notify", ...
  std::vector<std::string> journal() const;
  std::vector<PostedNotification> notifications_posted() const;
  std::vector<std::string> opened_urls() const;
  std::vector<bool> autostart_changes() const;  // true: enabled
  bool autostart_enabled() const;
  std::vector<TrayIconDefinition> tray_icons() const;
  std::vector<TrayMenuChange> tray_menu_changes() const;
  std::optional<int> exit_code() const;
  void clear_records();

 private:
  Registrations registrations_;
  AppContext context_;
  AppPaths paths_;
  std::shared_ptr<HeadlessState> state_;
  std::shared_ptr<ManualTimerClock> clock_;
  std::unique_ptr<TaskPool> pool_;
  std::unique_ptr<HeadlessServices> services_;
  std::vector<std::string> started_;
  bool started_once_ = false;
  SecondLaunches launches_{registrations_.on_second_instance};
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options = {}) : options_(std::move(options)) {}
  Result<std::unique_ptr<App>> build(Registrations registrations, AppContext context) override;

  // The last application built; owned by whoever holds the built App.
  HeadlessApp* last_app() const { return last_app_; }
  // Makes build() fail with this error.
  void fail_build(std::optional<std::string> error) { build_error_ = std::move(error); }

 private:
  HeadlessOptions options_;
  HeadlessApp* last_app_ = nullptr;
  std::optional<std::string> build_error_;
};

}  // namespace peloryn::shell
