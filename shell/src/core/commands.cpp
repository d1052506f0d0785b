/*
 * Reads a command's JSON arguments by key, with typed checks, and words the error messages that
 * commands send back. Every required-argument reader first uses find_arg. A key that is missing, a
 * key whose value is null, or args that are not an object all produce the same "missing required
 * key" error. A value of the wrong type produces an error that names the type found and the type
 * expected.
 */
#include "peloryn/shell/commands.h"

#include <string>

namespace peloryn::shell {

namespace {

using nlohmann::json;

std::string text(std::string_view view) { return std::string(view); }

// The argument, or the error that it is missing.
Result<const json*> find_arg(const CommandCall& call, std::string_view key) {
  if (call.args.is_object()) {
    const auto it = call.args.find(text(key));
    // A null value is treated exactly like an absent key, so {"k": null} reports that k is
    // missing.
    if (it != call.args.end() && !it->is_null()) return &*it;
  }
  return Error{argument_error(call.name, key, "missing required key " + text(key))};
}

Error type_error(const CommandCall& call, std::string_view key, std::string_view expected,
                 const json& value) {
  // Example: for key "x" holding a number where a string is wanted, this gives "invalid args `x`
  // for command `c`: invalid type: number, expected a string".
  return Error{argument_error(
      call.name, key, "invalid type: " + text(value.type_name()) + ", expected " + text(expected))};
}

}  // namespace

std::string command_not_found_error(std::string_view command) {
  return "Command " + text(command) + " not found";
}

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
  return "invalid args `" + text(key) + "` for command `" + text(command) + "`: " + text(reason);
}

std::string not_allowed_error(std::string_view name, std::string_view label) {
  return text(name) + " not allowed on window `" + text(label) + "`";
}

Result<std::string> string_arg(const CommandCall& call, std::string_view key) {
  auto found = find_arg(call, key);
  if (!found) return Error{found.error()};
  const json& value = *found.value();
  if (!value.is_string()) return type_error(call, key, "a string", value);
  return value.get<std::string>();
}

Result<bool> bool_arg(const CommandCall& call, std::string_view key) {
  auto found = find_arg(call, key);
  if (!found) return Error{found.error()};
  const json& value = *found.value();
  if (!value.is_boolean()) return type_error(call, key, "a boolean", value);
  return value.get<bool>();
}

Result<double> number_arg(const CommandCall& call, std::string_view key) {
  auto found = find_arg(call, key);
  if (!found) return Error{found.error()};
  const json& value = *found.value();
  // Any JSON number is accepted. Integers are converted to double, so very large integers can lose
  // precision.
  if (!value.is_number()) return type_error(call, key, "a number", value);
  return value.get<double>();
}

Result<json> value_arg(const CommandCall& call, std::string_view key) {
  auto found = find_arg(call, key);
  if (!found) return Error{found.error()};
  // The value is returned by copy with no type check; only absence and null are rejected.
  return *found.value();
}

Result<std::optional<std::string>> optional_string_arg(const CommandCall& call,
                                                       std::string_view key) {
  // Unlike the required readers, this treats non-object args, a missing key or a null value as
  // "not given" rather than as an error. Only a present value that is not a string fails.
  if (!call.args.is_object()) return std::optional<std::string>{};
  const auto it = call.args.find(text(key));
  if (it == call.args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return type_error(call, key, "a string", *it);
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace peloryn::shell
