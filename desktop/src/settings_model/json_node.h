#pragma once
// The settings readers work on one small tree, made either from a parsed
// JSON value or straight from JSON text. The text form keeps object members
// in their order and keeps repeated keys, which the reading rules need.
// Containers below the depth that a settings record can use keep only
// their kind, so a deeply nested input costs no stack and little memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"

namespace peloryn::settings_detail {

enum class JsonKind {
  null,
  boolean,
  unsigned_integer,
  signed_integer,
  floating,
  string,
  array,
  object,
  other
};

struct JsonNode {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;  // only negative integers
  double floating_value = 0;
  std::string text;                // a string's value
  std::string key;                 // the member's key inside an object
  std::vector<JsonNode> children;  // elements or members in order; none past the readable depth
};

// Nodes deeper than this keep their kind only (root = 0).
inline constexpr std::size_t READABLE_DEPTH = 2;

JsonNode node_from_value(const nlohmann::json& value);
// Fails on text that is not UTF-8 or not exactly one JSON value.
Result<JsonNode> node_from_text(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace peloryn::settings_detail
