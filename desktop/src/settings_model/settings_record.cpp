// The record's defaults, copies and key lookup.

#include "settings_model/settings_keys.h"
#include "settings_model/settings_model.h"

namespace peloryn {
namespace {

// Linear scan with exact, case-sensitive comparison. A repeated key yields its first index, and an
// absent key yields nullopt.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& keys,
                                    std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return i;
  }
  return std::nullopt;
}

}  // namespace

// Readers start from this value-initialised record, so fields a document leaves out keep it.
Settings default_settings() { return Settings{}; }

// A plain copy of every field.
Settings clone_settings(const Settings& settings) { return settings; }

// The position in SETTINGS_KEYS, which is also the field's place in the array form.
std::optional<std::size_t> settings_field_index(std::string_view key) {
  return index_of(settings_detail::SETTINGS_KEYS, key);
}

std::optional<std::size_t> city_field_index(std::string_view key) {
  return index_of(settings_detail::CITY_KEYS, key);
}

}  // namespace peloryn
