// The native end of the page bridge: a page's call is either one of the
// program's commands, handed to the registered command handler, or a shell
// operation ("<area>:<operation>"), checked against the page capability of
// the calling window's label. Answers reach the page as
// {"ok": true, "value": ...} or {"ok": false, "error": "..."}.

#include <functional>
#include <map>

#include "desktop/process.h"
#include "desktop/win32_app.h"
#include "peloryn/shell/backend_support.h"

namespace peloryn::shell::win32 {

namespace {

using Answer = Result<nlohmann::json>;

// Compact dump, with invalid UTF-8 in strings replaced rather than thrown on; an error "x" gives
// {"ok":false,"error":"x"}.
std::string answer_text(const Answer& answer) {
  const nlohmann::json body = answer.ok() ? nlohmann::json{{"ok", true}, {"value", answer.value()}}
                                          : nlohmann::json{{"ok", false}, {"error", answer.error()}};
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string not_allowed(std::string_view operation, std::string_view label) {
  return std::string(operation) + " not allowed on window `" + std::string(label) + "`";
}

// Success carries JSON null as its value.
Answer from_status(const Status& status) {
  if (!status) return Error{status.error()};
  return nlohmann::json(nullptr);
}

using Operation = std::function<Answer(Win32App&, WebWindow&, const CommandCall&)>;

// Only checks the event name; nothing is registered by this call.
Answer listen_check(Win32App&, WebWindow&, const CommandCall& call) {
  auto event = string_arg(call, "event");
  if (!event) return Error{event.error()};
  return from_status(check_event_name(event.value()));
}

Answer emit_event(Win32App& app, WebWindow&, const CommandCall& call) {
  auto event = string_arg(call, "event");
  if (!event) return Error{event.error()};
  // A missing payload is sent as JSON null.
  const nlohmann::json payload = call.args.contains("payload") ? call.args["payload"] : nlohmann::json();
  auto target = optional_string_arg(call, "target");
  if (!target) return Error{target.error()};
  // With a target the event goes through emit_to for that label, otherwise through emit.
  if (target.value()) return from_status(app.emit_to(*target.value(), event.value(), payload));
  return from_status(app.emit(event.value(), payload));
}

Answer open_url(Win32App& app, WebWindow& window, const CommandCall& call) {
  auto url = string_arg(call, "url");
  if (!url) return Error{url.error()};
  const auto& scope = app.context().may_open_url;
  // Two gates: the window's URL scope here, then the opener's own web-only check.
  if (!scope || !scope(window.label(), url.value())) {
    return Error{"opening `" + url.value() + "` is not allowed on window `" + window.label() + "`"};
  }
  return from_status(app.opener().open_url(url.value()));
}

Answer restart(Win32App& app, WebWindow&, const CommandCall&) {
  // The new process must find the instance name free.
  app.release_single_instance();
  // The old process exits only once the new one has started; a failed start leaves it running,
  // though already without the instance name.
  if (Status started = start_again(); !started) return Error{started.error()};
  app.exit(0);
  return nlohmann::json(nullptr);
}

// Built once on first use; a name missing here is not a shell operation at all.
const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>>& operations() {
  // operation -> (the facility it needs, empty for none; what it does)
  static const std::map<std::string, std::pair<std::string_view, Operation>, std::less<>> table = {
      {"window:start_dragging",
       {"", [](Win32App&, WebWindow& w, const CommandCall&) { return from_status(w.start_dragging()); }}},
      {"window:close", {"", [](Win32App&, WebWindow& w, const CommandCall&) { return from_status(w.close()); }}},
      {"event:listen", {"", listen_check}},
      {"event:unlisten", {"", listen_check}},
      {"event:emit", {"", emit_event}},
      {"opener:open_url", {registration::OPENER, open_url}},
      {"process:exit",
       {registration::PROCESS,
        [](Win32App& app, WebWindow&, const CommandCall&) -> Answer {
          app.exit(0);
          return nlohmann::json(nullptr);
        }}},
      {"process:restart", {registration::PROCESS, restart}},
      {"autostart:enable",
       {registration::AUTOSTART,
        [](Win32App& app, WebWindow&, const CommandCall&) { return from_status(app.autostart().enable()); }}},
      {"autostart:disable",
       {registration::AUTOSTART,
        [](Win32App& app, WebWindow&, const CommandCall&) { return from_status(app.autostart().disable()); }}},
      {"autostart:is_enabled",
       {registration::AUTOSTART,
        [](Win32App& app, WebWindow&, const CommandCall&) -> Answer {
          // The enabled flag goes back to the page as a JSON boolean.
          auto enabled = app.autostart().is_enabled();
          if (!enabled) return Error{enabled.error()};
          return nlohmann::json(enabled.value());
        }}},
  };
  return table;
}

Answer shell_operation(Win32App& app, WebWindow& window, const CommandCall& call) {
  const auto& table = operations();
  const auto it = table.find(call.name);
  // An unknown name and one whose facility is not registered give the same not-found error, so a
  // page cannot tell them apart.
  if (it == table.end() ||
      (!it->second.first.empty() && !is_registered(app.registrations(), it->second.first))) {
    return Error{command_not_found_error(call.name)};
  }
  const auto& permits = app.context().permits;
  // Only then the label's capability: a missing permits function refuses every operation.
  if (!permits || !permits(window.label(), call.name)) return Error{not_allowed(call.name, window.label())};
  return it->second.second(app, window, call);
}

}  // namespace

void Win32App::page_message(WebWindow& window, const std::string& message, PageReply reply) {
  // Answers always reach the page from the main thread, after the call.
  auto held = std::make_shared<PageReply>(std::move(reply));
  // The text is made on the calling thread; the post's result is ignored, so once the main thread
  // has closed the reply is dropped.
  const auto answer = [this, held](const Answer& result) {
    (void)main_->post([held, text = answer_text(result)] { (*held)(text); });
  };
  // No exceptions: a parse failure yields a discarded value, which is not an object and so is
  // answered as malformed.
  const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("command") || !parsed["command"].is_string()) {
    answer(Error{"malformed page call"});
    return;
  }
  CommandCall call;
  call.name = parsed["command"].get<std::string>();
  // Missing args become an empty object.
  call.args = parsed.contains("args") ? parsed["args"] : nlohmann::json::object();
  call.window_label = window.label();
  // A colon anywhere in the name sends it to the shell table, where an unknown name is not found.
  if (call.name.find(':') != std::string::npos) {
    answer(shell_operation(*this, window, call));
    return;
  }
  // Only program commands get a responder; shell operations were answered directly above.
  call.responder = make_responder(answer);
  dispatch_page_call(*this, registrations_.commands, std::move(call));
}

}  // namespace peloryn::shell::win32
