#pragma once
// The single-instance rule that every backend keeps; a backend only moves
// the messages (a session-bus call, WM_COPYDATA, a test's simulated launch).
//
// A later launch: one attempt asks for the instance and, when another
// process holds it, hands its command line and working folder over and
// waits for the running one's answer for a bounded time (the backend's own
// bound). An attempt that fails (no answer in time, or the running one
// ended meanwhile) is made once more, and that outcome stands: a running
// instance that has gone lets the retry become the first.
//
// The first instance: its guard may take hand-overs as soon as it holds the
// name, well before the setup step has made what the program's handler
// reads. SecondLaunches keeps a hand-over that arrives before the setup
// step has run and serves the kept ones, in order, once it has (start_app
// says so); from then on each is served as it arrives.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "peloryn/result.h"
#include "peloryn/shell/builder.h"

namespace peloryn::shell {

class App;

enum class InstanceClaim { first, handed_over };

// Runs `attempt` and, when it fails, once more; answers the outcome of the
// last attempt made (an error says both attempts failed).
Result<InstanceClaim> claim_instance(const std::function<Result<InstanceClaim>()>& attempt);

// The hand-overs that reach the first instance. Main thread only.
class SecondLaunches {
 public:
  explicit SecondLaunches(SecondInstanceHandler handler) : handler_(std::move(handler)) {}
  SecondLaunches(const SecondLaunches&) = delete;
  SecondLaunches& operator=(const SecondLaunches&) = delete;

  // A later launch's command line and working folder: served at once once
  // the setup step has run, kept until then.
  void arrived(std::vector<std::string> args, std::string cwd);
  // The setup step has run on `app`: the kept hand-overs are served now, in
  // the order they came, and later ones as they arrive. Once.
  void setup_done(App& app);

  bool serving() const { return app_ != nullptr; }
  std::size_t kept() const { return kept_.size(); }

 private:
  struct Launch {
    std::vector<std::string> args;
    std::string cwd;
  };
  void serve_kept();

  SecondInstanceHandler handler_;
  App* app_ = nullptr;
  std::deque<Launch> kept_;
  // A hand-over that arrives while the handler runs (a nested loop) waits
  // for the one before it.
  bool serving_now_ = false;
};

}  // namespace peloryn::shell
