#pragma once
// What the stand-in runtime shows the tests and lets them do: the values the
// program created the environment with, and the engine's side of events.
// A plain virtual interface, so that the test program and the DLL (each
// with its own C++ runtime) share only a vtable, and strings cross as
// CoTaskMemAlloc copies that the receiver frees.

#include "webview2/interfaces.h"

namespace peloryn::shell::win32::wv2::stand_in {

struct StandInEngine {
  // Forgets everything recorded and every queued failure.
  virtual void STDMETHODCALLTYPE reset() = 0;

  // ---- the entry point ----
  virtual int STDMETHODCALLTYPE environments_requested() = 0;
  virtual bool STDMETHODCALLTYPE check_running_instance() = 0;
  virtual int STDMETHODCALLTYPE runtime_type() = 0;
  virtual LPWSTR STDMETHODCALLTYPE user_data_folder() = 0;
  // Read from the options object as the runtime reads them; null when the
  // program passed no options or the getter failed.
  virtual LPWSTR STDMETHODCALLTYPE browser_arguments() = 0;
  virtual LPWSTR STDMETHODCALLTYPE target_version() = 0;
  virtual LPWSTR STDMETHODCALLTYPE language() = 0;
  // The next call of the entry point returns `result` at once.
  virtual void STDMETHODCALLTYPE refuse_next_environment(HRESULT result) = 0;
  // The next creation completes with `result` and no environment.
  virtual void STDMETHODCALLTYPE fail_next_environment(HRESULT result) = 0;
  // Environment objects of this DLL still referenced.
  virtual int STDMETHODCALLTYPE live_environments() = 0;
};

// exported by name: StandInEngine* PelorynStandInEngine()
inline constexpr const char* ENGINE_EXPORT = "PelorynStandInEngine";
using EngineGetter = StandInEngine*(STDMETHODCALLTYPE*)();

}  // namespace peloryn::shell::win32::wv2::stand_in
