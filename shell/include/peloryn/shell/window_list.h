#pragma once
// The open windows of a desktop backend's application, by label: a window
// is listed from its creation until it is destroyed. Any thread may read
// the list; windows are made on the main thread only.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell {

template <typename BackendWindow>
class WindowList {
 public:
  using Held = std::shared_ptr<BackendWindow>;

  Held find(std::string_view label) const {
    std::lock_guard lock(mutex_);
    for (const auto& window : windows_) {
      if (window->label() == label) return window;
    }
    return nullptr;
  }

  // Main thread: `make(definition)` answers Result<Held>; it is called only
  // for a label that is given and not taken.
  template <typename Make>
  Result<std::shared_ptr<Window>> add(const WindowDefinition& definition, Make&& make) {
    if (definition.label.empty()) return Error{"a window needs a label"};
    if (find(definition.label)) {
      return Error{"a window with label `" + definition.label + "` already exists"};
    }
    Result<Held> created = std::forward<Make>(make)(definition);
    if (!created) return Error{created.error()};
    {
      std::lock_guard lock(mutex_);
      windows_.push_back(created.value());
    }
    return std::shared_ptr<Window>(created.value());
  }

  void forget(const BackendWindow& window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&window](const Held& held) { return held.get() == &window; });
  }

  // A copy to walk without the lock, since a window's work may reach back here.
  std::vector<Held> all() const {
    std::lock_guard lock(mutex_);
    return windows_;
  }

  // Empties the list, for an application that ends.
  std::vector<Held> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(windows_, {});
  }

  Held first() const {
    std::lock_guard lock(mutex_);
    return windows_.empty() ? nullptr : windows_.front();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Held> windows_;
};

}  // namespace peloryn::shell
