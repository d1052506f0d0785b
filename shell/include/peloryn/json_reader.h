#pragma once
// The one way JSON from outside the process is read: the service's answers,
// the cache files, settings.json and the pages' calls. Whatever the input,
// reading answers a value or an error text and never throws: numbers beyond
// a double, bad bytes, an exhausted allocator and nesting deeper than any
// real document all end as the error text of a body that is not JSON.
//
// The depth bound matters because the JSON library copies, compares and
// writes values recursively: a document nested 200,000 levels deep parses,
// but its first copy or write overflows the stack.

#include <cstddef>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"

namespace peloryn {

// Far beyond what any of the program's documents use (a month document is
// five levels deep, settings three), far below what costs stack.
inline constexpr std::size_t JSON_DEPTH_LIMIT = 64;
// For a consumer that keeps no nesting of its own.
inline constexpr std::size_t JSON_ANY_DEPTH = std::numeric_limits<std::size_t>::max();

namespace json_reader_detail {

// Passes every event on to `inner` and stops the parse at the first
// container that opens deeper than the bound, or at a parse error, keeping
// the error's text.
template <class Sax>
class BoundedSax {
 public:
  using json = nlohmann::json;

  BoundedSax(Sax& inner, std::size_t max_depth) : inner_(inner), max_depth_(max_depth) {}

  bool null() { return inner_.null(); }
  bool boolean(bool value) { return inner_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return inner_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return inner_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& raw) {
    return inner_.number_float(value, raw);
  }
  bool string(json::string_t& value) { return inner_.string(value); }
  bool binary(json::binary_t& value) { return inner_.binary(value); }
  bool start_object(std::size_t size) { return open() && inner_.start_object(size); }
  bool key(json::string_t& value) { return inner_.key(value); }
  bool end_object() {
    --depth_;
    return inner_.end_object();
  }
  bool start_array(std::size_t size) { return open() && inner_.start_array(size); }
  bool end_array() {
    --depth_;
    return inner_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& error) {
    error_ = error.what();
    (void)inner_.parse_error(position, last_token, error);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool open() {
    if (depth_ >= max_depth_) {
      error_ = "JSON nested deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    ++depth_;
    return true;
  }

  Sax& inner_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace json_reader_detail

// Feeds the text's events to `sax` (nlohmann's SAX interface). Fails with
// the reason when the text is not exactly one JSON value, nests deeper
// than `max_depth`, when `sax` refuses an event, or when anything throws.
template <class Sax>
Status read_json_events(std::string_view text, Sax& sax, std::size_t max_depth) {
  json_reader_detail::BoundedSax<Sax> bounded(sax, max_depth);
  try {
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &bounded)) return {};
  } catch (const std::exception& error) {
    return Error{error.what()};
  }
  return Error{bounded.error().empty() ? std::string("invalid JSON") : bounded.error()};
}

// The text as a JSON value, at most JSON_DEPTH_LIMIT levels deep.
Result<nlohmann::json> read_json(std::string_view text);

// A value as the JSON text that is written to pages and cache files
// (invalid UTF-8 replaced, so writing never throws).
std::string json_text(const nlohmann::json& value);

}  // namespace peloryn
