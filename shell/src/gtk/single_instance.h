#pragma once
// One running instance per user session: the first process owns a name on
// the session bus; a later one hands its command line and working directory
// to it and ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "peloryn/result.h"

namespace peloryn::shell::gtk {

class SingleInstance {
 public:
  using Handover = std::function<void(std::vector<std::string> args, std::string cwd)>;

  enum class Outcome { first, handed_over };

  // Asks for the session's name of `identifier`. As the first instance the
  // guard serves hand-overs from then on (on the main context of the
  // calling thread, which must be the main thread) and calls `handover`;
  // as a later one it has handed `args` and `cwd` over when this answers
  // handed_over. Without a session bus there is no session to guard.
  static Result<Outcome> acquire(const std::string& identifier,
                                 const std::vector<std::string>& args, const std::string& cwd,
                                 Handover handover, std::unique_ptr<SingleInstance>& guard);

  SingleInstance(GDBusConnection* connection, Handover handover)
      : connection_(connection), handover_(std::move(handover)) {}
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The hand-over's receiver, settable once the application exists.
  void set_handover(Handover handover) { handover_ = std::move(handover); }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);

  GDBusConnection* connection_;
  Handover handover_;
  guint registration_ = 0;
};

}  // namespace peloryn::shell::gtk
