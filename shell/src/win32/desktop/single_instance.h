#pragma once
// One running instance per logon: the first process holds a named mutex in
// the session's namespace and a message-only window named after the
// identifier; a later one finds that window, lets its process take the
// foreground, hands it the command line and working directory
// (WM_COPYDATA) and ends.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "peloryn/result.h"
#include "peloryn/shell/single_instance.h"

namespace peloryn::shell::win32 {

class SingleInstance {
 public:
  using Handover = std::function<void(std::vector<std::string> args, std::string cwd)>;

  using Outcome = InstanceClaim;

  // One attempt (claim_instance makes a failed one once more), on the main
  // thread, before any other window of the program. As the first instance
  // the guard receives hand-overs from then on on this thread's message
  // loop; as a later one it has handed `args` and `cwd` over and had the
  // running one's answer, within a bounded time, when this answers
  // handed_over.
  static Result<Outcome> acquire(const std::string& identifier,
                                 const std::vector<std::string>& args, const std::string& cwd,
                                 std::unique_ptr<SingleInstance>& guard);

  SingleInstance(HANDLE mutex, HWND window);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The hand-over's receiver, called on the main thread after the sender
  // has been answered.
  void set_handover(Handover handover);
  HWND window() const { return window_; }

 private:
  struct Received {
    std::vector<std::string> args;
    std::string cwd;
  };
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void receive(const COPYDATASTRUCT& data);
  void deliver();

  HANDLE mutex_;
  HWND window_;
  Handover handover_;
  std::deque<Received> received_;
};

}  // namespace peloryn::shell::win32
