#pragma once
// The page calls waiting for their answers. The replies (each holds WebKit's
// reply and the JavaScript engine's context) live here, on the main thread,
// from the call until its answer; a command anywhere holds only a ticket, a
// number that names its reply. Whatever thread answers or drops the ticket,
// the reply is used and destroyed on the main thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "page_reply.h"

namespace peloryn::shell::gtk {

class PendingReplies : public std::enable_shared_from_this<PendingReplies> {
 public:
  // The ticket of a kept reply: copies share it, and once the last copy
  // goes (on any thread) a reply that was never answered is released on
  // the main thread.
  class Ticket {
   public:
    // Any thread: answers the page once, on the main thread.
    void send(std::string text) const;

   private:
    friend class PendingReplies;
    struct Held;
    explicit Ticket(std::shared_ptr<Held> held) : held_(std::move(held)) {}
    std::shared_ptr<Held> held_;
  };

  // Main thread only.
  Ticket keep(std::unique_ptr<PageReply> reply);
  std::size_t size() const { return replies_.size(); }

 private:
  // Main thread only; an id that is gone (answered, or the application
  // ended) is ignored.
  void send(std::uint64_t id, std::string text);
  void release(std::uint64_t id);

  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, std::unique_ptr<PageReply>> replies_;
};

}  // namespace peloryn::shell::gtk
