/*
 * Drives the program with no desktop, keeping every effect as a record in one HeadlessState shared
 * with the windows and services. Main-thread work goes through the state's queue. run blocks on
 * that queue until exit sets a code; pump, run_until_idle and run_until drain it on demand.
 * call_from_page queues a command dispatch and returns a PageCall; its responder stores the answer
 * and wakes any waiting run_until, and invoke combines the two. The setters flip failure switches
 * or simulated environment values, and the getters return copies of the records taken under the
 * records mutex.
 */
#include <utility>

#include "headless_services.h"
#include "headless_state.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/platform.h"

namespace peloryn::shell {

namespace {

// Centres on the first monitor, which is treated as primary, converting logical size to physical
// with its scale factor. Example: a work area at x 0 with width 1920, an inner width of 800 and
// scale 1.5 give 1200 physical and x = 0 + (1920 - 1200) / 2 = 360. A window wider than the work
// area gets a negative offset. Not centred, or no monitors, gives the default position.
PhysicalPosition initial_position(const WindowDefinition& definition,
                                  const std::vector<Monitor>& monitors) {
  if (!definition.centered || monitors.empty()) return {};
  const Monitor& primary = monitors.front();
  const auto width = static_cast<std::int32_t>(definition.inner_size.width * primary.scale_factor);
  const auto height =
      static_cast<std::int32_t>(definition.inner_size.height * primary.scale_factor);
  return {primary.work_area.x + (primary.work_area.width - width) / 2,
          primary.work_area.y + (primary.work_area.height - height) / 2};
}

}  // namespace

// Read under the call's own mutex because the responder may store the answer from another thread.
bool PageCall::answered() const {
  std::lock_guard lock(mutex);
  return result.has_value();
}

std::optional<Result<nlohmann::json>> PageCall::answer() const {
  std::lock_guard lock(mutex);
  return result;
}

HeadlessApp::HeadlessApp(Registrations registrations, AppContext context, HeadlessOptions options)
    : registrations_(std::move(registrations)),
      context_(std::move(context)),
      paths_(options.paths ? *options.paths : user_app_paths(context_.identifier)),
      state_(std::make_shared<HeadlessState>()),
      clock_(std::make_shared<ManualTimerClock>()),
      pool_(std::make_unique<TaskPool>(options.workers, clock_)),
      services_(std::make_unique<HeadlessServices>(state_, registrations_)) {
  state_->monitors = std::move(options.monitors);
  state_->autostart_enabled = options.autostart_enabled;
  state_->notification_state = options.notification_state;
  state_->backdrop_available = options.backdrop_available;
}

// The windows are swapped out under the lock and destroyed only when the local map goes out of
// scope, after the lock is released. This matters because ~HeadlessWindow locks the same
// non-recursive mutex. Clearing the queue then drops any pending closures that captured this app.
HeadlessApp::~HeadlessApp() {
  // Tasks may still reach the app: stop them before anything else goes.
  pool_.reset();
  std::map<std::string, std::shared_ptr<HeadlessWindow>, std::less<>> windows;
  {
    std::lock_guard lock(state_->mutex);
    windows.swap(state_->windows);
  }
  std::lock_guard lock(state_->queue_mutex);
  state_->queue.clear();
}

std::shared_ptr<Window> HeadlessApp::window(std::string_view label) {
  return headless_window(label);
}

// Returns null for an unknown label. This includes closed windows, since close removes them from
// the map.
std::shared_ptr<HeadlessWindow> HeadlessApp::headless_window(std::string_view label) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->windows.find(label);
  return it == state_->windows.end() ? nullptr : it->second;
}

// The call is journaled even when the failure switch makes it fail. If the label is already taken,
// the new window has already registered its record; dropping it runs its destructor, which erases
// that record. The existing window is left unchanged.
Result<std::shared_ptr<Window>> HeadlessApp::create_window(const WindowDefinition& definition) {
  state_->note("create_window " + definition.label);
  if (state_->fails(HeadlessFacility::create_window)) {
    return Error{"headless: create_window failed"};
  }
  PhysicalPosition position;
  {
    std::lock_guard lock(state_->mutex);
    position = initial_position(definition, state_->monitors);
  }
  // The window registers its record itself, so it is made outside the lock.
  auto window = std::make_shared<HeadlessWindow>(state_, definition, position);
  bool taken = false;
  {
    std::lock_guard lock(state_->mutex);
    taken = !state_->windows.emplace(definition.label, window).second;
  }
  if (taken) return Error{"a window with label `" + definition.label + "` already exists"};
  return std::shared_ptr<Window>(window);
}

// The name is checked before the failure switch, so an invalid name reports its own error even
// while emit is switched to fail. A broadcast is recorded with no target label.
Status HeadlessApp::emit(std::string_view event, const nlohmann::json& payload) {
  state_->note("emit * " + std::string(event));
  if (auto status = check_event_name(event); !status) return status;
  if (state_->fails(HeadlessFacility::emit)) return Error{"headless: emit failed"};
  std::lock_guard lock(state_->mutex);
  state_->events.push_back({std::nullopt, std::string(event), payload});
  return {};
}

Status HeadlessApp::emit_to(std::string_view label, std::string_view event,
                            const nlohmann::json& payload) {
  state_->note("emit " + std::string(label) + " " + std::string(event));
  if (auto status = check_event_name(event); !status) return status;
  if (state_->fails(HeadlessFacility::emit)) return Error{"headless: emit failed"};
  std::lock_guard lock(state_->mutex);
  state_->events.push_back({std::string(label), std::string(event), payload});
  return {};
}

// main_thread is set by start, run and pump. Before that it holds the thread that constructed the
// state.
bool HeadlessApp::is_main_thread() const {
  return state_->main_thread.load() == std::this_thread::get_id();
}

Status HeadlessApp::post_to_main_thread(std::function<void()> work) {
  if (!state_->post(std::move(work))) return Error{"headless: post_to_main_thread failed"};
  return {};
}

// One services object serves all five interfaces.
Notifications& HeadlessApp::notifications() { return *services_; }
Autostart& HeadlessApp::autostart() { return *services_; }
UrlOpener& HeadlessApp::opener() { return *services_; }
Tray& HeadlessApp::tray() { return *services_; }
SystemState& HeadlessApp::system_state() { return *services_; }

// The code is written under queue_mutex because run's wait predicate reads it there. A later exit
// overwrites an earlier code.
void HeadlessApp::exit(int code) {
  state_->note("exit " + std::to_string(code));
  {
    std::lock_guard lock(state_->queue_mutex);
    state_->exit_code = code;
  }
  state_->queue_changed.notify_all();
}

// started_once_ makes repeated calls do nothing. Every registration except setup is recorded in
// started_, in registration order, before the setup runs.
void HeadlessApp::start() {
  if (started_once_) return;
  started_once_ = true;
  state_->main_thread.store(std::this_thread::get_id());
  // The facilities start in the order they were registered.
  for (const std::string& name : registrations_.order) {
    if (name != registration::SETUP) started_.push_back(name);
  }
  start_app(*this, context_, registrations_.setup, launches_);
}

// With single-instance registered and another instance flagged as running, this returns 0 without
// ever calling start.
int HeadlessApp::run() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->another_instance_running &&
        is_registered(registrations_, registration::SINGLE_INSTANCE)) {
      return 0;
    }
  }
  state_->main_thread.store(std::this_thread::get_id());
  start();
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(state_->queue_mutex);
      // exit_code is an optional, so exit(0) also ends the wait. A set code wins over queued work,
      // which is then never run.
      state_->queue_changed.wait(lock, [&] { return state_->exit_code || !state_->queue.empty(); });
      if (state_->exit_code) return *state_->exit_code;
      work = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    // The work runs outside the lock so that it can post more work without deadlocking.
    work();
  }
}

// The whole queue is swapped out at once. Work posted while the batch runs waits for the next
// pump. The exit code is not consulted here.
std::size_t HeadlessApp::pump() {
  state_->main_thread.store(std::this_thread::get_id());
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(state_->queue_mutex);
    batch.swap(state_->queue);
  }
  for (auto& work : batch) work();
  return batch.size();
}

// Returns only once a pump finds nothing to run, so work that keeps reposting itself keeps this
// loop going.
void HeadlessApp::run_until_idle() {
  while (pump() != 0) {
  }
}

// The wake count is read before draining, so an answer that arrives during run_until_idle or
// done() still ends the wait. If the deadline passes, the queue is drained once more and done()
// decides the result; a zero timeout still gets both drains.
bool HeadlessApp::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(state_->queue_mutex);
      seen = state_->wakes;
    }
    run_until_idle();
    if (done()) return true;
    std::unique_lock lock(state_->queue_mutex);
    // Woken by posted work and by answers from other threads.
    const bool woken = state_->queue_changed.wait_until(
        lock, deadline, [&] { return !state_->queue.empty() || state_->wakes != seen; });
    if (!woken) {
      lock.unlock();
      run_until_idle();
      return done();
    }
  }
}

// The new list affects centring of windows created later and every later monitor query.
void HeadlessApp::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(state_->mutex);
  state_->monitors = std::move(monitors);
}

void HeadlessApp::set_failure(HeadlessFacility facility, bool failing) {
  std::lock_guard lock(state_->mutex);
  if (failing) {
    state_->failing.insert(facility);
  } else {
    state_->failing.erase(facility);
  }
}

void HeadlessApp::set_another_instance_running(bool running) {
  std::lock_guard lock(state_->mutex);
  state_->another_instance_running = running;
}

void HeadlessApp::set_notification_state(UserNotificationState state) {
  std::lock_guard lock(state_->mutex);
  state_->notification_state = state;
}

void HeadlessApp::set_failing_menu_entry(std::optional<std::string> id) {
  std::lock_guard lock(state_->mutex);
  state_->failing_menu_entry = std::move(id);
}

// Always journaled. Nothing is queued when no second-instance handler is registered. Otherwise the
// arrival reaches launches_ only when the queue is pumped.
void HeadlessApp::simulate_second_launch(std::vector<std::string> args, std::string cwd) {
  state_->note("second launch");
  if (!registrations_.on_second_instance) return;
  state_->post([this, args = std::move(args), cwd = std::move(cwd)]() mutable {
    launches_.arrived(std::move(args), std::move(cwd));
  });
}

// The responder holds the state only weakly, so an answer that arrives after the app is gone does
// not touch a destroyed state. The dispatch is only queued, and nothing answers until the queue is
// pumped. If posting is switched to fail, the dispatch is not queued and the call stays
// unanswered.
std::shared_ptr<PageCall> HeadlessApp::call_from_page(std::string_view label,
                                                      std::string_view command,
                                                      nlohmann::json args) {
  auto call = std::make_shared<PageCall>();
  std::weak_ptr<HeadlessState> weak_state = state_;
  CommandCall page_call;
  page_call.name = std::string(command);
  page_call.args = std::move(args);
  page_call.window_label = std::string(label);
  page_call.responder = make_responder([call, weak_state](Result<nlohmann::json> answer) {
    {
      std::lock_guard lock(call->mutex);
      call->result = std::move(answer);
    }
    if (auto state = weak_state.lock()) state->wake();
  });
  state_->post([this, page_call = std::move(page_call)]() mutable {
    dispatch_page_call(*this, registrations_.commands, std::move(page_call));
  });
  return call;
}

// A timeout yields an error naming the command. Otherwise the stored answer is returned, and it
// may itself be an error from the command.
Result<nlohmann::json> HeadlessApp::invoke(std::string_view label, std::string_view command,
                                           nlohmann::json args, std::chrono::milliseconds timeout) {
  const auto call = call_from_page(label, command, std::move(args));
  if (!run_until([&] { return call->answered(); }, timeout)) {
    return Error{"headless: no answer to " + std::string(command)};
  }
  return *call->answer();
}

// Each getter copies its record under the mutex, so callers can inspect it while other threads
// keep recording.
std::vector<EmittedEvent> HeadlessApp::emitted_events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

std::vector<std::string> HeadlessApp::journal() const {
  std::lock_guard lock(state_->mutex);
  return state_->journal;
}

std::vector<PostedNotification> HeadlessApp::notifications_posted() const {
  std::lock_guard lock(state_->mutex);
  return state_->notifications;
}

std::vector<std::string> HeadlessApp::opened_urls() const {
  std::lock_guard lock(state_->mutex);
  return state_->urls;
}

std::vector<bool> HeadlessApp::autostart_changes() const {
  std::lock_guard lock(state_->mutex);
  return state_->autostart_changes;
}

bool HeadlessApp::autostart_enabled() const {
  std::lock_guard lock(state_->mutex);
  return state_->autostart_enabled;
}

std::vector<TrayIconDefinition> HeadlessApp::tray_icons() const {
  std::lock_guard lock(state_->mutex);
  return state_->tray_icons;
}

std::vector<TrayMenuChange> HeadlessApp::tray_menu_changes() const {
  std::lock_guard lock(state_->mutex);
  return state_->tray_menu_changes;
}

// Read under queue_mutex because exit writes the code there.
std::optional<int> HeadlessApp::exit_code() const {
  std::lock_guard lock(state_->queue_mutex);
  return state_->exit_code;
}

// Clears only the logs. Tray icons, the autostart flag, monitors, windows and failure switches
// stay as they are.
void HeadlessApp::clear_records() {
  std::lock_guard lock(state_->mutex);
  state_->journal.clear();
  state_->events.clear();
  state_->notifications.clear();
  state_->urls.clear();
  state_->autostart_changes.clear();
  state_->tray_menu_changes.clear();
}

// A configured build error returns before any app is made. last_app_ is a plain pointer to an app
// that the caller owns.
Result<std::unique_ptr<App>> HeadlessBackend::build(Registrations registrations,
                                                    AppContext context) {
  if (build_error_) return Error{*build_error_};
  auto app = std::make_unique<HeadlessApp>(std::move(registrations), std::move(context), options_);
  last_app_ = app.get();
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace peloryn::shell
