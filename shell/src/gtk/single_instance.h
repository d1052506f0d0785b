#pragma once
// One running instance per user session: the first process owns a name on
// the session bus; a later one hands its command line and working directory
// to it and ends.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "peloryn/result.h"
#include "peloryn/shell/single_instance.h"

namespace peloryn::shell::gtk {

class SingleInstance {
 public:
  using Handover = std::function<void(std::vector<std::string> args, std::string cwd)>;

  using Outcome = InstanceClaim;

  // One attempt (claim_instance makes a failed one once more): asks for the
  // session's name of `identifier`. As the first instance the guard
  // answers hand-overs from then on (on the main context of the calling
  // thread, which must be the main thread); as a later one it has handed
  // `args` and `cwd` over and had the running one's answer, within a
  // bounded time, when this answers handed_over. Without a session bus
  // there is no session to guard.
  static Result<Outcome> acquire(const std::string& identifier,
                                 const std::vector<std::string>& args, const std::string& cwd,
                                 std::unique_ptr<SingleInstance>& guard);

  explicit SingleInstance(GDBusConnection* connection) : connection_(connection) {}
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The hand-overs' receiver, called on the main thread after the sender
  // has been answered; those answered before it was set reach it now.
  void set_handover(Handover handover);

 private:
  struct Received {
    std::vector<std::string> args;
    std::string cwd;
  };
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);
  void deliver();

  GDBusConnection* connection_;
  Handover handover_;
  std::deque<Received> received_;
  guint registration_ = 0;
};

}  // namespace peloryn::shell::gtk
