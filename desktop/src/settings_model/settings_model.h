#pragma once
// The user's settings: the record, its defaults, its JSON forms and the
// normalisation that brings every field into its allowed set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n_languages.h"
#include "peloryn/result.h"

namespace peloryn {

inline constexpr std::array<std::string_view, 5> PRAYERS = {"fajr", "dhuhr", "asr", "maghrib",
                                                            "isha"};

struct City {
  std::string slug;
  std::string name;
  std::string region;
  std::string country;
  std::string tz;
  friend bool operator==(const City&, const City&) = default;
};

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Field order is the order of the JSON keys written and of the array form.
struct Settings {
  std::optional<City> city;
  std::string school = "sunni";
  std::optional<std::string> method;
  std::optional<std::string> asr;
  std::string lang = "en";
  std::optional<std::uint32_t> notify = 0;
  bool adhan = false;
  std::string sound;  // empty by default: normalisation makes it "off"
  std::vector<std::string> prayers = {"fajr", "dhuhr", "asr", "maghrib", "isha"};
  bool jumuah = true;
  bool quiet = true;
  bool clock = true;
  std::string size = "small";
  std::string theme = "auto";
  std::optional<bool> hour12;
  bool autostart = true;
  bool autoUpdate = true;
  bool expanded = false;
  std::optional<Position> pos;
  friend bool operator==(const Settings&, const Settings&) = default;
};

Settings default_settings();
Settings normalize_settings(Settings settings);
Settings clone_settings(const Settings& settings);

// Readers. Errors are texts built from the reader's standard messages.
Result<Settings> settings_from_value(const nlohmann::json& value);
Result<std::optional<City>> city_from_value(const nlohmann::json& value);
// Reads settings.json text (object or array form); rules as for values,
// plus duplicate keys and trailing characters.
Result<Settings> settings_from_text(std::string_view text);
// A city given alone as JSON text, with the rules of the text reader.
Result<std::optional<City>> city_from_text(std::string_view text);

// The field number of a key (0..18 / 0..4), or none for a key to skip.
std::optional<std::size_t> settings_field_index(std::string_view key);
std::optional<std::size_t> city_field_index(std::string_view key);
inline constexpr std::string_view SETTINGS_EXPECTING = "struct Settings";
inline constexpr std::string_view CITY_EXPECTING = "struct City";

// Compact JSON text: the 19 keys in field order, absent values as null.
std::string settings_to_json(const Settings& settings);
// The same as a JSON value (event payloads, command answers).
nlohmann::json settings_to_value(const Settings& settings);

}  // namespace peloryn
