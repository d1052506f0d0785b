/*
 * Gives the backends their shared plumbing. Two responder types deliver a command's answer to a
 * sink as a Result, and each answers at most once. start_app creates the configured windows, then
 * runs the setup hook, and only then lets SecondLaunches serve the launches it kept; any failure
 * before that ends the process through fatal. dispatch_page_call rejects a call that no handler
 * takes. The remaining functions resolve XDG-style directories from the environment and check
 * event names.
 */
#include "peloryn/shell/backend_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "peloryn/json_reader.h"
#include "peloryn/shell/fatal.h"

namespace peloryn::shell {

namespace {

// Answers once, whichever of the three ways comes first.
template <class Sink>
class OnceResponder : public Responder {
 public:
  explicit OnceResponder(Sink sink) : sink_(std::move(sink)) {}

 protected:
  template <class Answer>
  void answer(Answer&& value) {
    // exchange sets the flag and reports its old value in one step, so when resolve and reject
    // race on two threads only the first reaches the sink. A null sink still marks the responder
    // as answered.
    if (!answered_.exchange(true) && sink_) sink_(std::forward<Answer>(value));
  }
  bool answered() const { return answered_; }

 private:
  Sink sink_;
  std::atomic<bool> answered_{false};
};

class ValueResponder final : public OnceResponder<AnswerSink> {
 public:
  using OnceResponder::OnceResponder;
  void resolve(nlohmann::json value) override { answer(Result<nlohmann::json>(std::move(value))); }
  void resolve_text(JsonText value) override {
    // This early check saves parsing text whose answer would be dropped anyway. answer() still
    // guards against a race.
    if (answered()) return;
    // Parsing without exceptions turns malformed text into a discarded value and then into an
    // Error, so nothing is thrown.
    nlohmann::json read = nlohmann::json::parse(value.text, nullptr, /*allow_exceptions=*/false);
    if (read.is_discarded()) {
      answer(Result<nlohmann::json>(Error{"the command's answer is not JSON"}));
    } else {
      answer(Result<nlohmann::json>(std::move(read)));
    }
  }
  void reject(std::string error) override {
    answer(Result<nlohmann::json>(Error{std::move(error)}));
  }
};

class TextResponder final : public OnceResponder<TextAnswerSink> {
 public:
  using OnceResponder::OnceResponder;
  void resolve(nlohmann::json value) override {
    // This skips serializing a value that could no longer be delivered.
    if (answered()) return;
    answer(Result<JsonText>(JsonText{json_text(value)}));
  }
  void resolve_text(JsonText value) override { answer(Result<JsonText>(std::move(value))); }
  void reject(std::string error) override { answer(Result<JsonText>(Error{std::move(error)})); }
};

}  // namespace

bool is_registered(const Registrations& registrations, std::string_view name) {
  return std::find(registrations.order.begin(), registrations.order.end(), name) !=
         registrations.order.end();
}

// The order is fixed: every window exists before setup runs, and second launches are handed over
// only after setup succeeds. Setup can therefore look up its windows, and a second-instance
// handler sees a set-up app.
void start_app(App& app, const AppContext& context, const SetupHook& setup,
               SecondLaunches& launches) {
  for (const WindowDefinition& definition : context.windows) {
    auto created = app.create_window(definition);
    if (!created) fatal("Failed to setup app: " + created.error());
  }
  if (setup) {
    const Status status = setup(app);
    if (!status) {
      fatal("Failed to setup app: error encountered during setup hook: " + status.error());
    }
  }
  // This call releases the launches that arrived while startup was in progress.
  launches.setup_done(app);
}

std::shared_ptr<Responder> make_responder(AnswerSink sink) {
  return std::make_shared<ValueResponder>(std::move(sink));
}

std::shared_ptr<Responder> make_text_responder(TextAnswerSink sink) {
  return std::make_shared<TextResponder>(std::move(sink));
}

void dispatch_page_call(App& app, const CommandHandler& handler, CommandCall call) {
  // The handler returns whether it took the call. With no handler, or when the handler declines,
  // the page gets a not-found rejection. A call without a responder is dropped silently.
  const bool taken = handler && handler(app, call);
  if (!taken && call.responder) call.responder->reject(command_not_found_error(call.name));
}

namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value counts as absent, so the caller falls back to another
  // source.
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> base_dir(const char* variable, const char* home_relative) {
  // The explicit variable wins. Otherwise HOME is used, for example HOME=/home/u with ".config"
  // gives /home/u/.config. With neither, there is no directory.
  if (auto explicit_dir = absolute_env(variable)) return explicit_dir;
  if (auto home = absolute_env("HOME")) return *home / home_relative;
  return std::nullopt;
}

}  // namespace

AppPaths xdg_app_paths(std::string_view identifier) {
  AppPaths paths;
  // Each directory stays unset when its base cannot be resolved. log_dir is only ever set together
  // with local_data_dir.
  if (auto config = base_dir("XDG_CONFIG_HOME", ".config")) paths.config_dir = *config / identifier;
  if (auto data = base_dir("XDG_DATA_HOME", ".local/share")) {
    paths.local_data_dir = *data / identifier;
    paths.log_dir = *paths.local_data_dir / "logs";
  }
  return paths;
}

Status check_event_name(std::string_view event) {
  if (is_valid_event_name(event)) return {};
  return Error{"invalid event name `" + std::string(event) +
               "`: only alphanumeric characters, `-`, `/`, `:` and `_` are permitted"};
}

}  // namespace peloryn::shell
