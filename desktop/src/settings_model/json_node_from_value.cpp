// A parsed JSON value as the readers' tree (see json_node.h).

#include "settings_model/json_node.h"

namespace peloryn::settings_detail {
namespace {

// Builds one node of the readers' tree; `depth` counts from the root (0), and an array or object
// at READABLE_DEPTH or deeper keeps only its kind. Example: root object (0) holding a "pos" object
// (1) holding "x" (2) keeps x; an array at depth 2 would have no children.
JsonNode convert(const nlohmann::json& value, std::size_t depth) {
  JsonNode node;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      node.kind = JsonKind::null;
      break;
    case nlohmann::json::value_t::boolean:
      node.kind = JsonKind::boolean;
      node.boolean = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      node.kind = JsonKind::unsigned_integer;
      node.unsigned_value = value.get<std::uint64_t>();
      break;
    case nlohmann::json::value_t::number_integer: {
      // A value built in code may hold a non-negative number as signed.
      const auto number = value.get<std::int64_t>();
      if (number >= 0) {
        node.kind = JsonKind::unsigned_integer;
        node.unsigned_value = static_cast<std::uint64_t>(number);
      } else {
        node.kind = JsonKind::signed_integer;
        node.signed_value = number;
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      node.kind = JsonKind::floating;
      node.floating_value = value.get<double>();
      break;
    case nlohmann::json::value_t::string:
      node.kind = JsonKind::string;
      node.text = value.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::array:
      node.kind = JsonKind::array;
      // Below the readable depth the children are never visited, so a deeply nested value costs no
      // recursion.
      if (depth < READABLE_DEPTH) {
        node.children.reserve(value.size());
        for (const auto& element : value) node.children.push_back(convert(element, depth + 1));
      }
      break;
    case nlohmann::json::value_t::object:
      node.kind = JsonKind::object;
      if (depth < READABLE_DEPTH) {
        node.children.reserve(value.size());
        // Members come in nlohmann::json's std::map order, sorted by key and each key once, not in
        // the order of the original text.
        for (const auto& [key, member] : value.items()) {
          node.children.push_back(convert(member, depth + 1));
          node.children.back().key = key;
        }
      }
      break;
    // Binary and discarded values, which settings never use, become `other`.
    default:
      node.kind = JsonKind::other;
      break;
  }
  return node;
}

}  // namespace

JsonNode node_from_value(const nlohmann::json& value) { return convert(value, 0); }

}  // namespace peloryn::settings_detail
