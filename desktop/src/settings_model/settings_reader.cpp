// The reading rules of Settings and City, shared by the value reader and
// the text reader: every value must already have its field's JSON type, the
// first failure ends the read and nothing partial is returned.

#include <bitset>
#include <limits>

#include "peloryn/json_reader.h"
#include "settings_model/json_node.h"
#include "settings_model/settings_keys.h"
#include "settings_model/settings_model.h"

namespace peloryn {
namespace {

using settings_detail::JsonKind;
using settings_detail::JsonNode;

// These follow "expected " in the error texts, as in "invalid type: integer `7`, expected a
// string".
constexpr std::string_view STRING = "a string";
constexpr std::string_view BOOLEAN = "a boolean";
constexpr std::string_view U32 = "u32";
constexpr std::string_view I32 = "i32";
constexpr std::string_view SEQUENCE = "a sequence";
constexpr std::string_view PAIR = "a tuple of size 2";
constexpr std::string_view SHORT_CITY = "struct City with 5 elements";
constexpr std::string_view FEWER = "fewer elements in array";

// Shows the text in JSON string form, passed through nlohmann::json and json_text.
std::string quoted(const std::string& text) { return json_text(nlohmann::json(text)); }

// Names the value found, for error messages. Floats use nlohmann's dump, so 1.5 gives "floating
// point `1.5`". Arrays and maps are named without their contents, and any other kind falls through
// to "unexpected value".
std::string describe(const JsonNode& node) {
  switch (node.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer:
      return "integer `" + std::to_string(node.unsigned_value) + "`";
    case JsonKind::signed_integer:
      return "integer `" + std::to_string(node.signed_value) + "`";
    case JsonKind::floating:
      return "floating point `" + nlohmann::json(node.floating_value).dump() + "`";
    case JsonKind::string:
      return "string " + quoted(node.text);
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
    case JsonKind::other:
      break;
  }
  return "unexpected value";
}

Error invalid_type(const JsonNode& found, std::string_view expected) {
  return Error{"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

// A three-element position gives "invalid length 3, expected fewer elements in array".
Error invalid_length(std::size_t length, std::string_view expected) {
  return Error{"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

Error duplicate_field(std::string_view key) {
  return Error{"duplicate field `" + std::string(key) + "`"};
}

Error missing_field(std::string_view key) {
  return Error{"missing field `" + std::string(key) + "`"};
}

// Stores a read value in its field, or passes the error on.
template <class T>
Status store(Result<T> read, T& field) {
  // On failure only the message is copied, and the field keeps its earlier value.
  if (!read) return Error{read.error()};
  field = std::move(read).value();
  return {};
}

// Null is an error here. Only the optional readers accept it.
Result<std::string> read_string(const JsonNode& node) {
  if (node.kind != JsonKind::string) return invalid_type(node, STRING);
  return node.text;
}

// Null gives an empty optional. Any non-string kind is an error.
Result<std::optional<std::string>> read_optional_string(const JsonNode& node) {
  if (node.kind == JsonKind::null) return std::optional<std::string>{};
  if (node.kind != JsonKind::string) return invalid_type(node, STRING);
  return std::optional<std::string>(node.text);
}

Result<bool> read_boolean(const JsonNode& node) {
  if (node.kind != JsonKind::boolean) return invalid_type(node, BOOLEAN);
  return node.boolean;
}

Result<std::optional<bool>> read_optional_boolean(const JsonNode& node) {
  if (node.kind == JsonKind::null) return std::optional<bool>{};
  if (node.kind != JsonKind::boolean) return invalid_type(node, BOOLEAN);
  return std::optional<bool>(node.boolean);
}

// Only the unsigned_integer kind is accepted. A negative number or 5.0 is rejected, and so is
// anything above 4294967295, all with the same "expected u32" message.
Result<std::optional<std::uint32_t>> read_optional_u32(const JsonNode& node) {
  if (node.kind == JsonKind::null) return std::optional<std::uint32_t>{};
  if (node.kind != JsonKind::unsigned_integer ||
      node.unsigned_value > std::numeric_limits<std::uint32_t>::max()) {
    return invalid_type(node, U32);
  }
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(node.unsigned_value));
}

// Either integer kind is accepted while it fits. Unsigned values must be at most 2147483647, and
// signed values at least -2147483648, so 3000000000 gives "invalid type: integer `3000000000`,
// expected i32".
Result<std::int32_t> read_i32(const JsonNode& node) {
  constexpr auto MAX_I32 = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  constexpr auto MIN_I32 = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
  if (node.kind == JsonKind::unsigned_integer && node.unsigned_value <= MAX_I32) {
    return static_cast<std::int32_t>(node.unsigned_value);
  }
  if (node.kind == JsonKind::signed_integer && node.signed_value >= MIN_I32) {
    return static_cast<std::int32_t>(node.signed_value);
  }
  return invalid_type(node, I32);
}

// The first non-string element ends the read with its error. An empty array gives an empty vector.
Result<std::vector<std::string>> read_strings(const JsonNode& node) {
  if (node.kind != JsonKind::array) return invalid_type(node, SEQUENCE);
  std::vector<std::string> strings;
  strings.reserve(node.children.size());
  for (const auto& element : node.children) {
    auto text = read_string(element);
    if (!text) return Error{text.error()};
    strings.push_back(std::move(text).value());
  }
  return strings;
}

// Up to two elements are read before the length is checked, so ["a"] reports a type error. [1]
// gives "invalid length 1, expected a tuple of size 2". [1,2,3] reads 1 and 2, then reports
// "invalid length 3, expected fewer elements in array".
Result<std::optional<Position>> read_position(const JsonNode& node) {
  if (node.kind == JsonKind::null) return std::optional<Position>{};
  if (node.kind != JsonKind::array) return invalid_type(node, PAIR);
  const auto& elements = node.children;
  std::int32_t coordinates[2] = {0, 0};
  for (std::size_t i = 0; i < elements.size() && i < 2; ++i) {
    auto coordinate = read_i32(elements[i]);
    if (!coordinate) return Error{coordinate.error()};
    coordinates[i] = coordinate.value();
  }
  if (elements.size() < 2) return invalid_length(elements.size(), PAIR);
  if (elements.size() > 2) return invalid_length(elements.size(), FEWER);
  return std::optional<Position>(Position{coordinates[0], coordinates[1]});
}

// Index must be below 5. It picks slug, name, region, country and tz in that order, with no bounds
// check.
std::string* city_field(City& city, std::size_t index) {
  std::string* const fields[] = {&city.slug, &city.name, &city.region, &city.country, &city.tz};
  return fields[index];
}

// Keys unknown to city_field_index are skipped. Region, country and tz may be absent, but indexes
// 0 and 1 must appear, so {"slug":"x"} gives "missing field `name`".
Result<std::optional<City>> read_city_object(const JsonNode& node) {
  City city;
  std::bitset<settings_detail::CITY_KEYS.size()> seen;
  for (const auto& member : node.children) {
    const auto index = city_field_index(member.key);
    if (!index) continue;
    // A repeated key fails here, before its value is read, even if that value is valid.
    if (seen[*index]) return duplicate_field(member.key);
    seen.set(*index);
    const Status stored = store(read_string(member), *city_field(city, *index));
    if (!stored) return Error{stored.error()};
  }
  if (!seen[0]) return missing_field("slug");
  if (!seen[1]) return missing_field("name");
  return std::optional<City>(std::move(city));
}

// Up to CITY_KEYS.size() leading elements are read as strings, in field order, before the length
// checks. ["a","b"] is accepted and leaves the remaining fields as the default City has them.
// ["a"] gives "invalid length 1, expected struct City with 5 elements".
Result<std::optional<City>> read_city_array(const JsonNode& node) {
  City city;
  const auto& elements = node.children;
  for (std::size_t i = 0; i < elements.size() && i < settings_detail::CITY_KEYS.size(); ++i) {
    const Status stored = store(read_string(elements[i]), *city_field(city, i));
    if (!stored) return Error{stored.error()};
  }
  if (elements.size() < 2) return invalid_length(elements.size(), SHORT_CITY);
  if (elements.size() > settings_detail::CITY_KEYS.size()) {
    return invalid_length(elements.size(), FEWER);
  }
  return std::optional<City>(std::move(city));
}

// Null means no city. Only objects and arrays are read further.
Result<std::optional<City>> read_city(const JsonNode& node) {
  switch (node.kind) {
    case JsonKind::null:
      return std::optional<City>{};
    case JsonKind::object:
      return read_city_object(node);
    case JsonKind::array:
      return read_city_array(node);
    default:
      return invalid_type(node, CITY_EXPECTING);
  }
}

// Index is a position in SETTINGS_KEYS, and the cases follow the field order of the written form.
// An index past 18 stores nothing and reports success.
Status read_field(std::size_t index, const JsonNode& node, Settings& out) {
  switch (index) {
    case 0:
      return store(read_city(node), out.city);
    case 1:
      return store(read_string(node), out.school);
    case 2:
      return store(read_optional_string(node), out.method);
    case 3:
      return store(read_optional_string(node), out.asr);
    case 4:
      return store(read_string(node), out.lang);
    case 5:
      return store(read_optional_u32(node), out.notify);
    case 6:
      return store(read_boolean(node), out.adhan);
    case 7:
      return store(read_string(node), out.sound);
    case 8:
      return store(read_strings(node), out.prayers);
    case 9:
      return store(read_boolean(node), out.jumuah);
    case 10:
      return store(read_boolean(node), out.quiet);
    case 11:
      return store(read_boolean(node), out.clock);
    case 12:
      return store(read_string(node), out.size);
    case 13:
      return store(read_string(node), out.theme);
    case 14:
      return store(read_optional_boolean(node), out.hour12);
    case 15:
      return store(read_boolean(node), out.autostart);
    case 16:
      return store(read_boolean(node), out.autoUpdate);
    case 17:
      return store(read_boolean(node), out.expanded);
    case 18:
      return store(read_position(node), out.pos);
    default:
      return {};
  }
}

// Starts from the defaults, so absent keys keep their default values. Unknown keys are ignored, a
// repeated key fails, and no key is required.
Result<Settings> read_settings_object(const JsonNode& node) {
  Settings settings = default_settings();
  std::bitset<settings_detail::SETTINGS_KEYS.size()> seen;
  for (const auto& member : node.children) {
    const auto index = settings_field_index(member.key);
    if (!index) continue;
    if (seen[*index]) return duplicate_field(member.key);
    seen.set(*index);
    // The member node itself is read as the value.
    const Status stored = read_field(*index, member, settings);
    if (!stored) return Error{stored.error()};
  }
  return settings;
}

// Positional form. A short array fills only its leading fields, so [null] gives no city with all
// else default. Longer than the 19 keys fails after the first 19 are read.
Result<Settings> read_settings_array(const JsonNode& node) {
  Settings settings = default_settings();
  const auto& elements = node.children;
  for (std::size_t i = 0; i < elements.size() && i < settings_detail::SETTINGS_KEYS.size(); ++i) {
    const Status stored = read_field(i, elements[i], settings);
    if (!stored) return Error{stored.error()};
  }
  if (elements.size() > settings_detail::SETTINGS_KEYS.size()) {
    return invalid_length(elements.size(), FEWER);
  }
  return settings;
}

// Any kind other than object or array fails with SETTINGS_EXPECTING.
Result<Settings> read_settings(const JsonNode& node) {
  switch (node.kind) {
    case JsonKind::object:
      return read_settings_object(node);
    case JsonKind::array:
      return read_settings_array(node);
    default:
      return invalid_type(node, SETTINGS_EXPECTING);
  }
}

}  // namespace

// The result is read only, not normalised. normalize_settings is a separate step.
Result<Settings> settings_from_value(const nlohmann::json& value) {
  return read_settings(settings_detail::node_from_value(value));
}

Result<std::optional<City>> city_from_value(const nlohmann::json& value) {
  return read_city(settings_detail::node_from_value(value));
}

Result<Settings> settings_from_text(std::string_view text) {
  auto node = settings_detail::node_from_text(text);
  // A text that fails to parse ends here with the parser's error, before any field is read.
  if (!node) return Error{node.error()};
  return read_settings(node.value());
}

Result<std::optional<City>> city_from_text(std::string_view text) {
  auto node = settings_detail::node_from_text(text);
  if (!node) return Error{node.error()};
  return read_city(node.value());
}

}  // namespace peloryn
