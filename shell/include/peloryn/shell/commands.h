#pragma once
// The page-command path: a page calls a named command with one JSON object
// of named arguments and gets exactly one answer, a JSON value or an error
// text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"

namespace peloryn::shell {

class App;

// An answer that a command already holds as JSON text (one valid JSON
// value, as a service sent it): the backend hands it to the page as it is,
// without reading it into a value and writing it out again.
struct JsonText {
  std::string text;
};

// The one-shot answer to a page. A second answer is ignored.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(nlohmann::json value) = 0;
  virtual void resolve_text(JsonText value) = 0;
  virtual void reject(std::string error) = 0;
};

struct CommandCall {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  std::string window_label;  // the label of the calling page's window
  std::shared_ptr<Responder> responder;
};

// Called on the main thread once per page call; answers whether it took the
// call. A call that is not taken gets the shell's "not found" error.
using CommandHandler = std::function<bool(App&, CommandCall&)>;

// The shell's own error texts.
std::string command_not_found_error(std::string_view command);
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);
// The page capability's refusal: "<name> not allowed on window `<label>`".
std::string not_allowed_error(std::string_view name, std::string_view label);

// Reads named arguments. The error text names the argument and the command.
Result<std::string> string_arg(const CommandCall& call, std::string_view key);
Result<bool> bool_arg(const CommandCall& call, std::string_view key);
Result<double> number_arg(const CommandCall& call, std::string_view key);
Result<nlohmann::json> value_arg(const CommandCall& call, std::string_view key);
// A missing key and null both give none.
Result<std::optional<std::string>> optional_string_arg(const CommandCall& call,
                                                       std::string_view key);

}  // namespace peloryn::shell
