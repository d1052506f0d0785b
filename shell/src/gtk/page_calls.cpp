// The native end of the page bridge: a page's call is first checked
// against the origin of the document that sent it; then it is either one of
// the program's commands, handed to the registered command handler, or a
// shell operation ("<area>:<operation>"), checked against the page
// capability of the calling window's label.

#include <functional>
#include <map>

#include "ascii_json.h"
#include "asset_scheme.h"
#include "gtk_app.h"
#include "peloryn/json_reader.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/page_origin.h"
#include "process.h"

namespace peloryn::shell::gtk {

namespace {

using Answer = Result<nlohmann::json>;

// The reply the bridge script reads: "v" and the value's JSON text, or "e"
// and the error text. A value that is already text goes as it is, but for
// its characters beyond ASCII, which are written as JSON escapes: the
// engine keeps ASCII text at one byte a character on its way to the page
// (it takes any other text to two) and the page reads the same value.
std::string reply_text(Result<JsonText> answer) {
  if (!answer) return "e" + answer.error();
  std::string text = std::move(answer).value().text;
  if (!is_ascii(text)) return "v" + ascii_json(text);
  text.insert(text.begin(), 'v');
  return text;
}

Result<JsonText> as_text(const Answer& answer) {
  if (!answer) return Error{answer.error()};
  return JsonText{json_text(answer.value())};
}

Answer from_status(const Status& status) {
  if (!status) return Error{status.error()};
  return nlohmann::json(nullptr);
}

using Operation = std::function<Answer(GtkApp&, WebWindow&, const CommandCall&)>;

Answer listen_check(GtkApp&, WebWindow&, const CommandCall& call) {
  auto event = string_arg(call, "event");
  if (!event) return Error{event.error()};
  return from_status(check_event_name(event.value()));
}

Answer emit_event(GtkApp& app, WebWindow&, const CommandCall& call) {
  auto event = string_arg(call, "event");
  if (!event) return Error{event.error()};
  const nlohmann::json payload =
      call.args.contains("payload") ? call.args["payload"] : nlohmann::json();
  auto target = optional_string_arg(call, "target");
  if (!target) return Error{target.error()};
  if (target.value()) return from_status(app.emit_to(*target.value(), event.value(), payload));
  return from_status(app.emit(event.value(), payload));
}

Answer open_url(GtkApp& app, WebWindow& window, const CommandCall& call) {
  auto url = string_arg(call, "url");
  if (!url) return Error{url.error()};
  const auto& scope = app.context().may_open_url;
  if (!scope || !scope(window.label(), url.value())) {
    return Error{"opening `" + url.value() + "` is not allowed on window `" + window.label() + "`"};
  }
  return from_status(app.opener().open_url(url.value()));
}

const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>>& operations() {
  // operation -> (the facility it needs, empty for none; what it does)
  static const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>> table = {
      {"window:start_dragging",
       {"",
        [](GtkApp&, WebWindow& w, const CommandCall&) { return from_status(w.start_dragging()); }}},
      {"window:close",
       {"", [](GtkApp&, WebWindow& w, const CommandCall&) { return from_status(w.close()); }}},
      {"event:listen", {"", listen_check}},
      {"event:unlisten", {"", listen_check}},
      {"event:emit", {"", emit_event}},
      {"opener:open_url", {registration::OPENER, open_url}},
      {"process:exit",
       {registration::PROCESS,
        [](GtkApp& app, WebWindow&, const CommandCall&) -> Answer {
          app.exit(0);
          return nlohmann::json(nullptr);
        }}},
      {"process:restart",
       {registration::PROCESS,
        [](GtkApp&, WebWindow&, const CommandCall&) -> Answer {
          restart_process();
          return Error{"the program could not restart"};
        }}},
      {"autostart:enable",
       {registration::AUTOSTART,
        [](GtkApp& app, WebWindow&, const CommandCall&) {
          return from_status(app.autostart().enable());
        }}},
      {"autostart:disable",
       {registration::AUTOSTART,
        [](GtkApp& app, WebWindow&, const CommandCall&) {
          return from_status(app.autostart().disable());
        }}},
      {"autostart:is_enabled",
       {registration::AUTOSTART,
        [](GtkApp& app, WebWindow&, const CommandCall&) -> Answer {
          auto enabled = app.autostart().is_enabled();
          if (!enabled) return Error{enabled.error()};
          return nlohmann::json(enabled.value());
        }}},
  };
  return table;
}

Answer shell_operation(GtkApp& app, WebWindow& window, const CommandCall& call) {
  const auto& table = operations();
  const auto it = table.find(call.name);
  if (it == table.end() ||
      (!it->second.first.empty() && !is_registered(app.registrations(), it->second.first))) {
    return Error{command_not_found_error(call.name)};
  }
  const auto& permits = app.context().permits;
  if (!permits || !permits(window.label(), call.name))
    return Error{not_allowed_error(call.name, window.label())};
  return it->second.second(app, window, call);
}

}  // namespace

void GtkApp::page_message(WebWindow& window, std::string_view document_url, const std::string& text,
                          std::unique_ptr<PageReply> reply) {
  // The reply stays in the table on the main thread; the command's side
  // holds its ticket only.
  const PendingReplies::Ticket ticket = replies_->keep(std::move(reply));
  const auto answer = [ticket](Result<JsonText> result) {
    ticket.send(reply_text(std::move(result)));
  };
  // A page's message is outside input like any other: the shared reader
  // bounds its depth before the arguments are copied and read.
  auto read = read_json(text);
  const nlohmann::json message = read ? std::move(read).value() : nlohmann::json();
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    answer(Error{"malformed page call"});
    return;
  }
  CommandCall call;
  call.name = message["command"].get<std::string>();
  if (Status admitted = check_call_origin(document_url, ASSET_ORIGIN, window.label(), call.name);
      !admitted) {
    answer(Error{admitted.error()});
    return;
  }
  call.args = message.contains("args") ? message["args"] : nlohmann::json::object();
  call.window_label = window.label();
  if (call.name.find(':') != std::string::npos) {
    answer(as_text(shell_operation(*this, window, call)));
    return;
  }
  call.responder = make_text_responder(answer);
  dispatch_page_call(*this, registrations_.commands, std::move(call));
}

}  // namespace peloryn::shell::gtk
