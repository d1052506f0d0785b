#include "peloryn/json_reader.h"

namespace peloryn {

Result<nlohmann::json> read_json(std::string_view text) {
  nlohmann::json value;
  // The builder reports its errors to us instead of throwing them.
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(value, false);
  auto read = read_json_events(text, builder, JSON_DEPTH_LIMIT);
  if (!read) return Error{read.error()};
  return value;
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace peloryn
