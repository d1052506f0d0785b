#include "pending_replies.h"

#include "main_thread.h"

namespace peloryn::shell::gtk {

// Holds only the number and a weak link to the table: a worker that drops
// the last copy can't end the table, nor anything of WebKit in it.
struct PendingReplies::Ticket::Held {
  Held(std::weak_ptr<PendingReplies> owner, std::uint64_t number)
      : table(std::move(owner)), id(number) {}
  ~Held() {
    if (answered) return;  // the answer took the reply out already
    MainThread::post([table = table, id = id] {
      if (const auto alive = table.lock()) alive->release(id);
    });
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  std::weak_ptr<PendingReplies> table;
  std::uint64_t id;
  std::atomic<bool> answered{false};
};

void PendingReplies::Ticket::send(std::string text) const {
  if (held_->answered.exchange(true)) return;
  MainThread::post([table = held_->table, id = held_->id, text = std::move(text)]() mutable {
    if (const auto alive = table.lock()) alive->send(id, std::move(text));
  });
}

PendingReplies::Ticket PendingReplies::keep(std::unique_ptr<PageReply> reply) {
  const std::uint64_t id = next_id_++;
  replies_.emplace(id, std::move(reply));
  return Ticket(std::make_shared<Ticket::Held>(weak_from_this(), id));
}

void PendingReplies::send(std::uint64_t id, std::string text) {
  const auto it = replies_.find(id);
  if (it == replies_.end()) return;
  const std::unique_ptr<PageReply> reply = std::move(it->second);
  replies_.erase(it);
  reply->send(std::move(text));
}

void PendingReplies::release(std::uint64_t id) { replies_.erase(id); }

}  // namespace peloryn::shell::gtk
