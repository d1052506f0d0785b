#include "engine_state.h"

#include "webview2/text.h"

namespace peloryn::shell::win32::wv2::stand_in {

namespace {

LPWSTR copy_of(const std::optional<std::wstring>& value) {
  return value ? co_task_copy(*value) : nullptr;
}

}  // namespace

Dispatcher& EngineState::dispatcher() {
  if (!dispatcher_) dispatcher_.emplace();
  return *dispatcher_;
}

void EngineState::reset() {
  recorded = Recorded{};
  refuse_next.reset();
  fail_next.reset();
  if (dispatcher_) dispatcher_->clear();
}

LPWSTR EngineState::user_data_folder() { return copy_of(recorded.user_data_folder); }
LPWSTR EngineState::browser_arguments() { return copy_of(recorded.browser_arguments); }
LPWSTR EngineState::target_version() { return copy_of(recorded.target_version); }
LPWSTR EngineState::language() { return copy_of(recorded.language); }

EngineState& engine_state() {
  static EngineState state;  // the DLL's one engine, as a runtime has one per process
  return state;
}

}  // namespace peloryn::shell::win32::wv2::stand_in
