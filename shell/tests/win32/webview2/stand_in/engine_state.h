#pragma once
// The stand-in runtime's one state: what it was asked, what the tests asked
// it to do next, and the dispatcher of its answers. Used on the thread that
// created the environment.

#include <atomic>
#include <optional>
#include <string>

#include "dispatcher.h"
#include "stand_in/stand_in_engine.h"

namespace peloryn::shell::win32::wv2::stand_in {

struct Recorded {
  int environments_requested = 0;
  bool check_running_instance = false;
  int runtime_type = -1;
  std::optional<std::wstring> user_data_folder;
  std::optional<std::wstring> browser_arguments;
  std::optional<std::wstring> target_version;
  std::optional<std::wstring> language;
};

class EngineState final : public StandInEngine {
 public:
  Recorded recorded;
  std::optional<HRESULT> refuse_next;
  std::optional<HRESULT> fail_next;
  std::atomic<int> live_environment_count{0};

  Dispatcher& dispatcher();

  void STDMETHODCALLTYPE reset() override;
  int STDMETHODCALLTYPE environments_requested() override { return recorded.environments_requested; }
  bool STDMETHODCALLTYPE check_running_instance() override { return recorded.check_running_instance; }
  int STDMETHODCALLTYPE runtime_type() override { return recorded.runtime_type; }
  LPWSTR STDMETHODCALLTYPE user_data_folder() override;
  LPWSTR STDMETHODCALLTYPE browser_arguments() override;
  LPWSTR STDMETHODCALLTYPE target_version() override;
  LPWSTR STDMETHODCALLTYPE language() override;
  void STDMETHODCALLTYPE refuse_next_environment(HRESULT result) override { refuse_next = result; }
  void STDMETHODCALLTYPE fail_next_environment(HRESULT result) override { fail_next = result; }
  int STDMETHODCALLTYPE live_environments() override { return live_environment_count; }

 private:
  std::optional<Dispatcher> dispatcher_;
};

EngineState& engine_state();

}  // namespace peloryn::shell::win32::wv2::stand_in
