// Brings every field into its allowed set. Every comparison is exact and
// case-sensitive, and the steps run in a fixed order so that normalising a
// normalised record changes nothing.

#include <algorithm>

#include "settings_model/settings_model.h"

namespace peloryn {
namespace {

// Compares exactly with ==, element by element. An empty table matches nothing.
template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& table, std::string_view value) {
  return std::find(table.begin(), table.end(), value) != table.end();
}

bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Only the exact "shia" keeps its school, and it then loses method and asr. Any other school,
// including "Shia" or "", becomes "sunni". Asr survives only as "hanafi" or "standard". A method
// survives unless it is "Jafari" or holds a character outside A-Z, a-z and 0-9. An empty method
// string survives, because all_of over an empty range is true.
void normalize_calculation(Settings& s) {
  if (s.school == "shia") {
    s.method.reset();
    s.asr.reset();
    return;
  }
  s.school = "sunni";
  if (s.asr && *s.asr != "hanafi" && *s.asr != "standard") s.asr.reset();
  if (s.method && (*s.method == "Jafari" ||
                   !std::all_of(s.method->begin(), s.method->end(), is_ascii_alphanumeric))) {
    s.method.reset();
  }
}

void normalize_notify(Settings& s) {
  // A null notify stays null. Any number outside 0, 5, 10 and 15 becomes 0, not null, so 7 gives
  // 0.
  if (s.notify && *s.notify != 0 && *s.notify != 5 && *s.notify != 10 && *s.notify != 15) {
    s.notify = 0;
  }
}

// Sound is checked before adhan is touched, so the flag follows a known sound. An unknown sound is
// rebuilt from the flag: "bell" with adhan false becomes "off".
void normalize_sound(Settings& s) {
  if (s.sound == "chime" || s.sound == "adhan") {
    s.adhan = true;
  } else if (s.sound == "off") {
    s.adhan = false;
  } else {
    s.sound = s.adhan ? "chime" : "off";
  }
}

void normalize_prayers(Settings& s) {
  auto& prayers = s.prayers;
  prayers.erase(std::remove_if(prayers.begin(), prayers.end(),
                               [](const std::string& p) { return !is_one_of(PRAYERS, p); }),
                prayers.end());
  // std::unique collapses only equal neighbours left after the filter, and it keeps the first of
  // each run.
  prayers.erase(std::unique(prayers.begin(), prayers.end()), prayers.end());
}

}  // namespace

// Takes the record by value and returns the changed copy. A lang not in LANGS becomes "en", any
// size but "medium" becomes "small", and any theme but "dark" or "light" becomes "auto".
Settings normalize_settings(Settings settings) {
  if (!is_one_of(LANGS, settings.lang)) settings.lang = "en";
  normalize_calculation(settings);
  normalize_notify(settings);
  normalize_sound(settings);
  normalize_prayers(settings);
  if (settings.size != "medium") settings.size = "small";
  if (settings.theme != "dark" && settings.theme != "light") settings.theme = "auto";
  return settings;
}

}  // namespace peloryn
