// JSON text as the readers' tree (see json_node.h), through nlohmann's SAX
// interface so that member order and repeated keys survive.

#include <vector>

#include "peloryn/json_reader.h"
#include "settings_model/json_node.h"

namespace peloryn::settings_detail {
namespace {

class NodeBuilder {
 public:
  using json = nlohmann::json;

  bool null() { return add_scalar(JsonNode{}); }
  bool boolean(bool value) {
    JsonNode node;
    node.kind = JsonKind::boolean;
    node.boolean = value;
    return add_scalar(std::move(node));
  }
  bool number_integer(json::number_integer_t value) {
    JsonNode node;
    // The lexer gives non-negative integers as unsigned; keep the two apart
    // all the same.
    if (value >= 0) {
      node.kind = JsonKind::unsigned_integer;
      node.unsigned_value = static_cast<std::uint64_t>(value);
    } else {
      node.kind = JsonKind::signed_integer;
      node.signed_value = value;
    }
    return add_scalar(std::move(node));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    JsonNode node;
    node.kind = JsonKind::unsigned_integer;
    node.unsigned_value = value;
    return add_scalar(std::move(node));
  }
  bool number_float(json::number_float_t value, const json::string_t& /*raw*/) {
    JsonNode node;
    node.kind = JsonKind::floating;
    node.floating_value = value;
    return add_scalar(std::move(node));
  }
  bool string(json::string_t& value) {
    JsonNode node;
    node.kind = JsonKind::string;
    node.text = std::move(value);
    return add_scalar(std::move(node));
  }
  bool binary(json::binary_t& /*value*/) {
    JsonNode node;
    node.kind = JsonKind::other;
    return add_scalar(std::move(node));
  }
  bool start_object(std::size_t /*size*/) { return open(JsonKind::object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(JsonKind::array); }
  bool end_array() { return close(); }
  bool key(json::string_t& value) {
    if (skipped_levels_ == 0) pending_key_ = std::move(value);
    return true;
  }
  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) {
    error_ = "invalid JSON at byte " + std::to_string(position);
    return false;
  }

  const std::string& error() const { return error_; }
  JsonNode take_root() { return std::move(root_); }

 private:
  // Appends a node to the open container (or makes it the root) and returns
  // it. The open container's address stays valid: only it grows while open.
  JsonNode* place(JsonNode node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    JsonNode& parent = *open_.back();
    if (parent.kind == JsonKind::object) node.key = std::move(pending_key_);
    parent.children.push_back(std::move(node));
    return &parent.children.back();
  }

  bool add_scalar(JsonNode node) {
    if (skipped_levels_ == 0) place(std::move(node));
    return true;
  }

  bool open(JsonKind kind) {
    if (skipped_levels_ > 0) {
      ++skipped_levels_;
      return true;
    }
    JsonNode node;
    node.kind = kind;
    JsonNode* placed = place(std::move(node));
    if (open_.size() >= READABLE_DEPTH) {
      skipped_levels_ = 1;  // keep the kind, drop the content
    } else {
      open_.push_back(placed);
    }
    return true;
  }

  bool close() {
    if (skipped_levels_ > 0) {
      --skipped_levels_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  JsonNode root_;
  std::vector<JsonNode*> open_;
  std::size_t skipped_levels_ = 0;
  std::string pending_key_;
  std::string error_;
};

bool starts_with_byte_order_mark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF";
}

}  // namespace

Result<JsonNode> node_from_text(std::string_view text) {
  if (!is_valid_utf8(text)) return Error{"invalid UTF-8"};
  // The JSON lexer would skip a byte-order mark, and would take a NUL byte
  // for the end of the input; neither may stand outside a string here, and
  // inside one a raw NUL is invalid anyway.
  if (starts_with_byte_order_mark(text)) return Error{"invalid JSON at byte 0"};
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return Error{"invalid JSON at byte " + std::to_string(nul)};
  }
  NodeBuilder builder;
  // The builder keeps nothing below the readable depth, so any depth is
  // safe here; the shared reader still turns every throw into an error.
  const auto read = read_json_events(text, builder, JSON_ANY_DEPTH);
  if (!read) return Error{builder.error().empty() ? read.error() : builder.error()};
  return builder.take_root();
}

}  // namespace peloryn::settings_detail
