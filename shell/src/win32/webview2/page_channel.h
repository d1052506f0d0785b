#pragma once
// The native end of one window's page bridge: messages from the page are
// checked for the sending document's origin, read as calls and handed on;
// each call's answer and every event go back as posted JSON messages.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "interfaces.h"
#include "peloryn/result.h"

namespace peloryn::shell::win32::wv2 {

struct ChannelCall {
  std::string label;    // the window's
  std::string command;  // a program command, or a shell operation "<area>:<operation>"
  nlohmann::json args = nlohmann::json::object();
};

// Called once per call, from any thread.
using ChannelAnswer = std::function<void(Result<nlohmann::json>)>;
using ChannelHandler = std::function<void(ChannelCall call, ChannelAnswer answer)>;
// Runs work on the window's (the main) thread.
using MainThreadPoster = std::function<void(std::function<void()>)>;
// Hands JSON text to the page.
using PagePoster = std::function<void(const std::string& json)>;

class PageChannel : public std::enable_shared_from_this<PageChannel> {
 public:
  PageChannel(std::string label, ChannelHandler handler, MainThreadPoster to_main,
              PagePoster to_page);

  // A message posted by the document at `source`. A document of another
  // origin is not answered at all (its answer would reach the program's
  // page); a malformed call with an id is answered with an error. Answers
  // whether the message was taken as a call.
  bool receive(std::string_view source, std::string_view text);

  // Pushes an event to the page.
  void emit(std::string_view event, const nlohmann::json& payload);

  const std::string& label() const { return label_; }

 private:
  // `id` as the page sent it.
  void answer(const nlohmann::json& id, const Result<nlohmann::json>& result);

  const std::string label_;
  const ChannelHandler handler_;
  const MainThreadPoster to_main_;
  const PagePoster to_page_;
};

// Wires `channel` to `view`: the bridge script at document creation and the
// view's message event. The view keeps only a weak hold on the channel; the
// channel posts to the view, so it must not outlive it.
Status connect_page_channel(ICoreWebView2* view, const std::shared_ptr<PageChannel>& channel);

// A poster that hands JSON to `view` (PostWebMessageAsJson).
PagePoster poster_for(ICoreWebView2* view);

}  // namespace peloryn::shell::win32::wv2
