// Normalisation: every field into its allowed set, in a fixed order.

#include <functional>

#include <gtest/gtest.h>

#include "settings_model/settings_model.h"

namespace peloryn {

// Failures show the record as its compact JSON.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_to_json(settings); }

namespace {

using Change = std::function<void(Settings&)>;

// One parameterised row. `input` edits `default_settings()` and `expected` edits
// `normalised_defaults()`, so each row states only its own difference. `name` becomes the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct NormalizeCase {
  std::string name;
  Change input;     // applied to the defaults
  Change expected;  // applied to the normalised defaults
};

// The expected base assumes that normalising the defaults changes only `sound`, to "off". The
// "defaults" row, whose two changes do nothing, checks that assumption.
Settings normalised_defaults() {
  Settings s = default_settings();
  s.sound = "off";
  return s;
}

// Fields that normalisation leaves as they are, set away from their defaults.
void set_untouched_fields(Settings& s) {
  // An empty slug and name and an unknown time zone come through unchanged: normalisation checks
  // neither the city nor its zone.
  s.city = City{"", "", "", "", "No/Such_Zone"};
  s.jumuah = false;
  s.quiet = false;
  s.clock = false;
  s.hour12 = true;
  s.autostart = false;
  s.autoUpdate = false;
  s.expanded = true;
  s.pos = Position{-5, 7};
}

// Each row is checked once against its expected record and once more for stability, so an expected
// value that normalises further fails the second check.
const std::vector<NormalizeCase> CASES = {
    {"defaults", [](Settings&) {}, [](Settings&) {}},
    {"lang_unknown", [](Settings& s) { s.lang = "pt"; }, [](Settings&) {}},
    {"lang_in_capitals", [](Settings& s) { s.lang = "AR"; }, [](Settings&) {}},
    {"lang_kept", [](Settings& s) { s.lang = "ur"; }, [](Settings& s) { s.lang = "ur"; }},
    {"school_in_capitals", [](Settings& s) { s.school = "Shia"; }, [](Settings&) {}},
    {"shia_drops_method_and_asr",
     [](Settings& s) {
       // For "shia", `method` and `asr` return to the default values: the expected change sets
       // only `school`.
       s.school = "shia";
       s.method = "Karachi";
       s.asr = "hanafi";
     },
     [](Settings& s) { s.school = "shia"; }},
    {"unknown_school_becomes_sunni_and_keeps_choices",
     [](Settings& s) {
       // An unknown school falls back to the default school, yet `method` and `asr`, which "shia"
       // would reset, are kept here.
       s.school = "other";
       s.method = "UOIF";
       s.asr = "standard";
     },
     [](Settings& s) {
       s.method = "UOIF";
       s.asr = "standard";
     }},
    {"asr_in_capitals", [](Settings& s) { s.asr = "Hanafi"; }, [](Settings&) {}},
    {"asr_hanafi", [](Settings& s) { s.asr = "hanafi"; }, [](Settings& s) { s.asr = "hanafi"; }},
    {"method_jafari_for_sunni", [](Settings& s) { s.method = "Jafari"; }, [](Settings&) {}},
    {"method_with_space_and_hyphen", [](Settings& s) { s.method = "Umm al-Qura"; },
     [](Settings&) {}},
    {"method_with_non_ascii_letter", [](Settings& s) { s.method = "Tehr\xC3\xA2n"; },
     [](Settings&) {}},
    {"method_empty_stays_empty", [](Settings& s) { s.method = ""; },
     [](Settings& s) { s.method = ""; }},
    {"method_alphanumeric", [](Settings& s) { s.method = "MWL2"; },
     [](Settings& s) { s.method = "MWL2"; }},
    {"notify_seven", [](Settings& s) { s.notify = 7; }, [](Settings&) {}},
    {"notify_fifteen", [](Settings& s) { s.notify = 15; }, [](Settings& s) { s.notify = 15; }},
    {"notify_none_stays", [](Settings& s) { s.notify.reset(); },
     [](Settings& s) { s.notify.reset(); }},
    {"unknown_sound_with_adhan",
     [](Settings& s) {
       // A sound outside the allowed set is decided by `adhan`: with `adhan` true it becomes
       // "chime".
       s.sound = "loud";
       s.adhan = true;
     },
     [](Settings& s) {
       s.sound = "chime";
       s.adhan = true;
     }},
    {"sound_adhan_sets_adhan", [](Settings& s) { s.sound = "adhan"; },
     [](Settings& s) {
       s.sound = "adhan";
       s.adhan = true;
     }},
    {"sound_chime_sets_adhan", [](Settings& s) { s.sound = "chime"; },
     [](Settings& s) {
       s.sound = "chime";
       s.adhan = true;
     }},
    {"sound_off_clears_adhan",
     [](Settings& s) {
       // "off" forces `adhan` to false, so `sound` and `adhan` never disagree after normalisation.
       s.sound = "off";
       s.adhan = true;
     },
     [](Settings&) {}},
    {"prayers_filtered_then_neighbours_collapse",
     [](Settings& s) { s.prayers = {"isha", "fajr", "fajr", "zuhr", "fajr", "isha"}; },
     [](Settings& s) {
       // Traced: "zuhr" is not an allowed name and is dropped, leaving isha, fajr, fajr, fajr,
       // isha, and neighbouring repeats then collapse to isha, fajr, isha. Collapsing first would
       // give isha, fajr, fajr, isha, so the order of the two steps shows here.
       s.prayers = {"isha", "fajr", "isha"};
     }},
    {"prayers_distant_repeats_stay",
     [](Settings& s) {
       // Repeats that are not neighbours survive.
       s.prayers = {"fajr", "dhuhr", "fajr"};
     },
     [](Settings& s) {
       s.prayers = {"fajr", "dhuhr", "fajr"};
     }},
    {"prayers_in_capitals_removed",
     [](Settings& s) {
       // Names are matched case-sensitively, and "sunrise" is not allowed. An emptied list stays
       // empty and is not refilled with the defaults.
       s.prayers = {"Fajr", "sunrise"};
     },
     [](Settings& s) { s.prayers.clear(); }},
    {"size_other", [](Settings& s) { s.size = "large"; }, [](Settings&) {}},
    {"size_medium", [](Settings& s) { s.size = "medium"; }, [](Settings& s) { s.size = "medium"; }},
    {"theme_in_capitals", [](Settings& s) { s.theme = "Dark"; }, [](Settings&) {}},
    {"theme_light", [](Settings& s) { s.theme = "light"; }, [](Settings& s) { s.theme = "light"; }},
    {"untouched_fields", set_untouched_fields, set_untouched_fields},
};

class Normalize : public testing::TestWithParam<NormalizeCase> {};

// `EXPECT_EQ(normalize_settings(once), once)` is the stability half: normalising twice must equal
// normalising once.
TEST_P(Normalize, GivesTheAllowedValueAndIsStable) {
  Settings input = default_settings();
  GetParam().input(input);
  Settings expected = normalised_defaults();
  GetParam().expected(expected);

  const Settings once = normalize_settings(input);
  EXPECT_EQ(once, expected);
  EXPECT_EQ(normalize_settings(once), once);
}

INSTANTIATE_TEST_SUITE_P(Cases, Normalize, testing::ValuesIn(CASES),
                         [](const auto& row) { return row.param.name; });

// Twelve combinations of six sounds and both flags. "Chime" in capitals and "" are outside the
// set, and every result must satisfy the invariant adhan == (sound != "off").
TEST(Normalize, AdhanMatchesSoundForEverySoundAndFlag) {
  for (const char* sound : {"", "off", "chime", "adhan", "Chime", "x"}) {
    for (const bool adhan : {false, true}) {
      Settings s = default_settings();
      s.sound = sound;
      s.adhan = adhan;
      const Settings n = normalize_settings(s);
      SCOPED_TRACE(std::string(sound) + (adhan ? " adhan" : ""));
      EXPECT_TRUE(n.sound == "off" || n.sound == "chime" || n.sound == "adhan");
      EXPECT_EQ(n.adhan, n.sound != "off");
    }
  }
}

// The copy must be deep: changing the copy's city name and prayer list leaves the original
// untouched. The size 5 is the number of prayers in the defaults.
TEST(CloneSettings, IsAnIndependentCopy) {
  Settings original = default_settings();
  original.city = City{"a", "b", "", "", ""};
  Settings copy = clone_settings(original);
  EXPECT_EQ(copy, original);
  copy.city->name = "changed";
  copy.prayers.push_back("fajr");
  EXPECT_EQ(original.city->name, "b");
  EXPECT_EQ(original.prayers.size(), 5U);
}

}  // namespace
}  // namespace peloryn
