/*
 * Claims the single-instance slot, and holds launches from other instances until the app is set
 * up. claim_instance tries at most twice. arrived queues each launch, and setup_done stores the
 * app and drains the queue. Launches that arrive after that are handled at once, unless a drain is
 * already running.
 */
#include "peloryn/shell/single_instance.h"

#include <utility>

namespace peloryn::shell {

// One retry covers a failure that can clear on its own. If both tries fail, the error carries both
// messages, joined by "; once more: ".
Result<InstanceClaim> claim_instance(const std::function<Result<InstanceClaim>()>& attempt) {
  Result<InstanceClaim> first = attempt();
  if (first) return first;
  Result<InstanceClaim> again = attempt();
  if (again) return again;
  return Error{first.error() + "; once more: " + again.error()};
}

void SecondLaunches::arrived(std::vector<std::string> args, std::string cwd) {
  // With no handler, launches are discarded instead of queued.
  if (!handler_) return;
  kept_.push_back({std::move(args), std::move(cwd)});
  if (serving()) serve_kept();
}

void SecondLaunches::setup_done(App& app) {
  // A second setup_done call does nothing once serving.
  if (serving()) return;
  app_ = &app;
  serve_kept();
}

void SecondLaunches::serve_kept() {
  // If the handler causes another arrived call, that launch is queued and picked up by the running
  // loop, so it is not handled recursively.
  if (serving_now_) return;
  serving_now_ = true;
  struct Done {
    bool& flag;
    // This clears the flag even if the handler throws, so later launches are not blocked.
    ~Done() { flag = false; }
  } done{serving_now_};
  while (!kept_.empty()) {
    Launch next = std::move(kept_.front());
    kept_.pop_front();
    handler_(*app_, std::move(next.args), std::move(next.cwd));
  }
}

}  // namespace peloryn::shell
