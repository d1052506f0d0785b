// The JSON forms written: compact (command answers, event payloads) and the
// two-space pretty form of settings.json. Both hold all 19 keys in field
// order, absent values as null.

#include "settings_model/settings_file.h"
#include "settings_model/settings_keys.h"
#include "settings_model/settings_model.h"

namespace peloryn {
namespace {

using ordered_json = nlohmann::ordered_json;

template <class T>
ordered_json or_null(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json city_form(const std::optional<City>& city) {
  if (!city) return nullptr;
  return ordered_json{{"slug", city->slug},
                      {"name", city->name},
                      {"region", city->region},
                      {"country", city->country},
                      {"tz", city->tz}};
}

ordered_json position_form(const std::optional<Position>& pos) {
  if (!pos) return nullptr;
  return ordered_json::array({pos->x, pos->y});
}

ordered_json ordered_form(const Settings& s) {
  const ordered_json values[] = {city_form(s.city),
                                 s.school,
                                 or_null(s.method),
                                 or_null(s.asr),
                                 s.lang,
                                 or_null(s.notify),
                                 s.adhan,
                                 s.sound,
                                 s.prayers,
                                 s.jumuah,
                                 s.quiet,
                                 s.clock,
                                 s.size,
                                 s.theme,
                                 or_null(s.hour12),
                                 s.autostart,
                                 s.autoUpdate,
                                 s.expanded,
                                 position_form(s.pos)};
  static_assert(std::size(values) == settings_detail::SETTINGS_KEYS.size());
  ordered_json object = ordered_json::object();
  for (std::size_t i = 0; i < std::size(values); ++i) {
    object[std::string(settings_detail::SETTINGS_KEYS[i])] = values[i];
  }
  return object;
}

// Writing cannot fail: a text that is not UTF-8 (never produced by the
// readers) is written with replacement characters instead of throwing.
std::string dump(const ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

std::string settings_to_json(const Settings& settings) { return dump(ordered_form(settings), -1); }

std::string settings_to_pretty_json(const Settings& settings) {
  return dump(ordered_form(settings), 2);
}

nlohmann::json settings_to_value(const Settings& settings) {
  return nlohmann::json(ordered_form(settings));
}

}  // namespace peloryn
