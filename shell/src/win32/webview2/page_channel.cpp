/*
 * Carries one window's page calls. receive checks the sender's origin, reads the JSON text as {id,
 * command, args} and hands a ChannelCall to the handler. The handler's answer callback moves to
 * the main thread through to_main_, and answer posts {id, ok, value|error} back through to_page_.
 * connect_page_channel registers the message handler and the bridge script, holding the channel
 * only weakly, so messages and answers that arrive after the channel is destroyed are dropped.
 */
#include "page_channel.h"

#include "com_object.h"
#include "page_bridge_script.h"
#include "page_origin.h"
#include "peloryn/json_reader.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

PageChannel::PageChannel(std::string label, ChannelHandler handler, MainThreadPoster to_main,
                         PagePoster to_page)
    : label_(std::move(label)),
      handler_(std::move(handler)),
      to_main_(std::move(to_main)),
      to_page_(std::move(to_page)) {}

bool PageChannel::receive(std::string_view source, std::string_view text) {
  if (!is_page_origin(source)) return false;
  // Parsing with exceptions off yields a discarded value for bad text, which is not an object, so
  // text like "abc" returns false with no reply.
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  // Without a numeric id an answer would have nothing to name, so such a message is dropped;
  // {"id":"1"} gets no reply.
  if (!message.is_object() || !message.contains("id") || !message["id"].is_number()) return false;
  const nlohmann::json id = message["id"];
  if (!message.contains("command") || !message["command"].is_string() ||
      (message.contains("args") && !message["args"].is_object())) {
    answer(id, Error{"malformed page call"});
    return false;
  }
  ChannelCall call{label_, message["command"].get<std::string>(),
                   message.contains("args") ? message["args"] : nlohmann::json::object()};
  // weak_from_this is empty unless a shared_ptr owns the channel, and then every answer is
  // dropped. Both the callback and the posted task re-lock it, because an answer may come from any
  // thread after the window has closed.
  std::weak_ptr<PageChannel> weak = weak_from_this();
  handler_(std::move(call), [weak, id](Result<nlohmann::json> result) {
    const auto channel = weak.lock();
    if (!channel) return;  // the window is gone
    channel->to_main_([weak, id, result = std::move(result)] {
      if (const auto alive = weak.lock()) alive->answer(id, result);
    });
  });
  return true;
}

void PageChannel::answer(const nlohmann::json& id, const Result<nlohmann::json>& result) {
  nlohmann::json body = {{"id", id}, {"ok", result.ok()}};
  if (result.ok()) {
    body["value"] = result.value();
  } else {
    body["error"] = result.error();
  }
  to_page_(json_text(body));
}

void PageChannel::emit(std::string_view event, const nlohmann::json& payload) {
  to_page_(json_text({{"event", std::string(event)}, {"payload", payload}}));
}

PagePoster poster_for(ICoreWebView2* view) {
  // The view pointer is captured bare, with no reference taken, so the poster must not run after
  // the view is released.
  return [view](const std::string& json) { view->PostWebMessageAsJson(wide(json).c_str()); };
}

Status connect_page_channel(ICoreWebView2* view, const std::shared_ptr<PageChannel>& channel) {
  if (view == nullptr || !channel) return Error{"no web view for the page bridge"};
  std::weak_ptr<PageChannel> weak = channel;
  auto received = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        const auto held = weak.lock();
        // Messages that arrive after the channel is gone are acknowledged with S_OK and ignored.
        if (!held || args == nullptr) return S_OK;
        LPWSTR source = nullptr;
        LPWSTR text = nullptr;
        const bool has_source = SUCCEEDED(args->get_Source(&source));
        const std::wstring source_text = take_co_task_string(source);
        // The bridge posts its calls as strings; anything else is no call.
        if (!has_source || FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
        held->receive(utf8(source_text), utf8(take_co_task_string(text)));
        return S_OK;
      });
  EventRegistrationToken token{};
  if (FAILED(view->add_WebMessageReceived(received.Get(), &token))) {
    return Error{"the web view refused the page bridge"};
  }
  const std::wstring script = wide(page_bridge_script(channel->label()));
  // The script applies to documents created after this call, which is why connection belongs
  // before the first navigation.
  if (FAILED(view->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr))) {
    return Error{"the web view refused the page bridge script"};
  }
  return {};
}

}  // namespace peloryn::shell::win32::wv2
