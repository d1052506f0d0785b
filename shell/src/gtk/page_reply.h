#pragma once
// The answer to one page call, kept until the command answers. It holds
// WebKit's reply and the JavaScript engine's context, which only the main
// thread may touch: it is made, used and released on the thread that made
// it (PendingReplies keeps it there), and anything else is a broken
// invariant that ends the program before the engine's heap is harmed.

#include <memory>
#include <string>
#include <thread>

#include <webkit2/webkit2.h>

#include "peloryn/shell/fatal.h"

namespace peloryn::shell::gtk {

class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PageReply() {
    check_thread();
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // Resolves the page's promise with this text, read by the engine from
  // the text's own bytes.
  void send(std::string text) {
    check_thread();
    auto owned = std::make_unique<std::string>(std::move(text));
    const std::string& bytes = *owned;
    GBytes* held = g_bytes_new_with_free_func(
        bytes.data(), bytes.size(),
        [](gpointer data) { std::unique_ptr<std::string>(static_cast<std::string*>(data)); },
        owned.release());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, held);
    g_bytes_unref(held);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  void check_thread() const {
    if (std::this_thread::get_id() != owner_) fatal("a page reply was touched off the main thread");
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace peloryn::shell::gtk
