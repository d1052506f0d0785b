#pragma once
// The running application as the program's own code sees it. A backend
// implements the pure virtual part; managed state and main-thread hand-over
// are shared by all backends.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"
#include "peloryn/shell/context.h"
#include "peloryn/shell/facilities.h"
#include "peloryn/shell/tasks.h"
#include "peloryn/shell/tray.h"
#include "peloryn/shell/types.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell {

// Event names: letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

class App {
 public:
  virtual ~App() = default;

  virtual const AppContext& context() const = 0;
  const std::string& version() const { return context().version; }
  const std::optional<Icon>& default_window_icon() const { return context().default_window_icon; }

  // Windows by label; none when no window has the label.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  // Fails when the label is taken or the window can't be made.
  virtual Result<std::shared_ptr<Window>> create_window(const WindowDefinition& definition) = 0;

  // Events to pages, checked with is_valid_event_name: to every page, or to
  // the pages of the windows with one label.
  virtual Status emit(std::string_view event, const nlohmann::json& payload) = 0;
  virtual Status emit_to(std::string_view label, std::string_view event,
                         const nlohmann::json& payload) = 0;

  // The main thread runs the event loop.
  virtual bool is_main_thread() const = 0;
  virtual Status post_to_main_thread(std::function<void()> work) = 0;
  // At once on the main thread, posted from any other; a failed post is dropped.
  void run_on_main_thread(std::function<void()> work) {
    if (is_main_thread()) {
      work();
    } else {
      (void)post_to_main_thread(std::move(work));
    }
  }

  virtual const AppPaths& paths() const = 0;
  virtual TaskRuntime& tasks() = 0;
  virtual Notifications& notifications() = 0;
  virtual Autostart& autostart() = 0;
  virtual UrlOpener& opener() = 0;
  virtual Tray& tray() = 0;
  virtual SystemState& system_state() = 0;

  // Asks the event loop to end with this exit code.
  virtual void exit(int code) = 0;
  // Runs the event loop on the calling (main) thread until exit.
  virtual int run() = 0;

  // Managed state: one value per type, put once, read from any thread.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    state_.emplace(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    const auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace peloryn::shell
