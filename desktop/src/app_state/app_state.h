#pragma once
// The shared application state, created once by the setup step and managed
// by the shell for the life of the process.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "app_state/checked_texts.h"
#include "settings_model/settings_model.h"

namespace peloryn::shell {
class App;
}

namespace peloryn {

struct AppState {
  std::mutex settings_mutex;
  Settings settings;

  std::mutex expand_anchor_mutex;
  std::optional<std::int32_t> expand_anchor;

  std::mutex vibrancy_mutex;
  bool vibrancy = false;

  // The city indexes read from the cache, for the settings page's calls.
  CheckedTexts city_indexes;

  explicit AppState(Settings initial) : settings(std::move(initial)) {}

  Settings clone_settings() {
    std::lock_guard lock(settings_mutex);
    return settings;
  }
};

// The AppState that the setup step put into the managed state; its absence
// is an unrecoverable error.
std::shared_ptr<AppState> managed_app_state(shell::App& app);

}  // namespace peloryn
