// The reading rules of Settings and City, for JSON values and JSON text.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "settings_model/settings_model.h"

namespace peloryn {

// Failures show the record as its compact JSON.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_to_json(settings); }

namespace {

using Change = std::function<void(Settings&)>;

// One read case. A non-empty `error` means the read must fail with exactly that message. In that
// case `expected_change` is nullptr and is never called.
struct ReadCase {
  std::string name;
  std::string json;
  Change expected_change;  // applied to the defaults; ignored when an error is expected
  std::string error;       // empty: the read must succeed
};

// The check on `change` lets a null Change stand for "no change" instead of throwing
// `std::bad_function_call`.
Settings defaults_with(const Change& change) {
  Settings settings = default_settings();
  if (change) change(settings);
  return settings;
}

const Change NO_CHANGE = [](Settings&) {};

// Cases that both readers answer alike.
const std::vector<ReadCase> SHARED_CASES = {
    {"empty_object", "{}", NO_CHANGE, ""},
    {"empty_array", "[]", NO_CHANGE, ""},
    {"unknown_keys_are_skipped",
     R"({"School":"shia","auto_update":false,"x":{"a":[1,{"b":null}]},"lang":"fr"})",
     [](Settings& s) { s.lang = "fr"; }, ""},
    {"values_are_not_normalised", R"({"school":"Shia","notify":7,"sound":"loud","lang":"pt"})",
     [](Settings& s) {
       // Readers keep values as written, even ones normalisation would replace, such as notify 7
       // or school "Shia". Normalising is a separate step.
       s.school = "Shia";
       s.notify = 7;
       s.sound = "loud";
       s.lang = "pt";
     },
     ""},
    {"every_field",
     R"({"city":{"slug":"tr/istanbul","name":"Istanbul","region":"Marmara","country":"TR","tz":"Europe/Istanbul"},
        "school":"shia","method":"Karachi","asr":"hanafi","lang":"ar","notify":15,"adhan":true,
        "sound":"adhan","prayers":["isha"],"jumuah":false,"quiet":false,"clock":false,
        "size":"medium","theme":"dark","hour12":true,"autostart":false,"autoUpdate":false,
        "expanded":true,"pos":[-10,20]})",
     [](Settings& s) {
       // All 19 keys appear with non-default values, so a key read into the wrong field would
       // show.
       s.city = City{"tr/istanbul", "Istanbul", "Marmara", "TR", "Europe/Istanbul"};
       s.school = "shia";
       s.method = "Karachi";
       s.asr = "hanafi";
       s.lang = "ar";
       s.notify = 15;
       s.adhan = true;
       s.sound = "adhan";
       s.prayers = {"isha"};
       s.jumuah = false;
       s.quiet = false;
       s.clock = false;
       s.size = "medium";
       s.theme = "dark";
       s.hour12 = true;
       s.autostart = false;
       s.autoUpdate = false;
       s.expanded = true;
       s.pos = Position{-10, 20};
     },
     ""},
    {"nulls_clear_optional_fields",
     R"({"notify":null,"method":null,"asr":null,"hour12":null,"pos":null,"city":null})",
     [](Settings& s) { s.notify.reset(); }, ""},
    {"array_form_in_field_order", R"([null,"shia","Karachi",null,"de",5])",
     [](Settings& s) {
       // In the array form, position gives the field: 0 city, 1 school, 2 method, 3 asr, 4 lang, 5
       // notify. The nulls at 0 and 3 leave those fields as the defaults hold them, and missing
       // trailing elements keep their defaults.
       s.school = "shia";
       s.method = "Karachi";
       s.lang = "de";
       s.notify = 5;
     },
     ""},
    {"array_form_of_19",
     R"([null,"sunni",null,null,"en",0,false,"",[],true,true,true,"small","auto",null,true,true,false,[1,2]])",
     [](Settings& s) {
       // Nineteen elements map one to one onto the fields: index 14 is hour12 (null) and index 18
       // is pos [1,2]. Only `prayers` and `pos` change, so every other value here equals its
       // default.
       s.prayers.clear();
       s.pos = Position{1, 2};
     },
     ""},
    {"array_form_of_20",
     R"([null,"sunni",null,null,"en",0,false,"",[],true,true,true,"small","auto",null,true,true,false,null,1])",
     nullptr, "invalid length 20, expected fewer elements in array"},
    {"array_form_bad_value", R"([null,5])", nullptr,
     "invalid type: integer `5`, expected a string"},
    {"null_root", "null", nullptr, "invalid type: null, expected struct Settings"},
    {"number_root", "5", nullptr, "invalid type: integer `5`, expected struct Settings"},
    {"string_root", R"("x")", nullptr, R"(invalid type: string "x", expected struct Settings)"},
    {"boolean_root", "true", nullptr, "invalid type: boolean `true`, expected struct Settings"},
    // notify
    {"notify_max", R"({"notify":4294967295})", [](Settings& s) { s.notify = 4294967295U; }, ""},
    {"notify_too_large", R"({"notify":4294967296})", nullptr,
     "invalid type: integer `4294967296`, expected u32"},
    {"notify_negative", R"({"notify":-5})", nullptr, "invalid type: integer `-5`, expected u32"},
    {"notify_fraction", R"({"notify":2.5})", nullptr,
     "invalid type: floating point `2.5`, expected u32"},
    {"notify_whole_float", R"({"notify":5.0})", nullptr,
     "invalid type: floating point `5.0`, expected u32"},
    {"notify_exponent", R"({"notify":5e0})", nullptr,
     "invalid type: floating point `5.0`, expected u32"},
    {"notify_string", R"({"notify":"5"})", nullptr, R"(invalid type: string "5", expected u32)"},
    // texts and booleans
    {"school_null", R"({"school":null})", nullptr, "invalid type: null, expected a string"},
    {"method_number", R"({"method":1})", nullptr, "invalid type: integer `1`, expected a string"},
    {"jumuah_number", R"({"jumuah":1})", nullptr, "invalid type: integer `1`, expected a boolean"},
    {"quiet_null", R"({"quiet":null})", nullptr, "invalid type: null, expected a boolean"},
    {"hour12_string", R"({"hour12":"true"})", nullptr,
     R"(invalid type: string "true", expected a boolean)"},
    {"hour12_false", R"({"hour12":false})", [](Settings& s) { s.hour12 = false; }, ""},
    // prayers
    {"prayers_empty", R"({"prayers":[]})", [](Settings& s) { s.prayers.clear(); }, ""},
    {"prayers_kept_as_given", R"({"prayers":["zuhr","fajr","fajr"]})",
     [](Settings& s) {
       // Unknown names and repeats are kept; filtering belongs to normalisation.
       s.prayers = {"zuhr", "fajr", "fajr"};
     },
     ""},
    {"prayers_not_array", R"({"prayers":"fajr"})", nullptr,
     R"(invalid type: string "fajr", expected a sequence)"},
    {"prayers_bad_entry", R"({"prayers":["fajr",1]})", nullptr,
     "invalid type: integer `1`, expected a string"},
    {"prayers_nested_entry", R"({"prayers":[["fajr"]]})", nullptr,
     "invalid type: sequence, expected a string"},
    // pos
    {"pos_pair", R"({"pos":[10,20]})",
     [](Settings& s) {
       s.pos = Position{10, 20};
     },
     ""},
    {"pos_extremes", R"({"pos":[-2147483648,2147483647]})",
     [](Settings& s) {
       // Both ends of the i32 range read exactly; one step past either end fails, as the next
       // cases show.
       s.pos = Position{INT32_MIN, INT32_MAX};
     },
     ""},
    {"pos_short", R"({"pos":[10]})", nullptr, "invalid length 1, expected a tuple of size 2"},
    {"pos_empty", R"({"pos":[]})", nullptr, "invalid length 0, expected a tuple of size 2"},
    {"pos_long", R"({"pos":[10,20,30]})", nullptr,
     "invalid length 3, expected fewer elements in array"},
    {"pos_fraction", R"({"pos":[1.5,2]})", nullptr,
     "invalid type: floating point `1.5`, expected i32"},
    {"pos_out_of_range", R"({"pos":[0,2147483648]})", nullptr,
     "invalid type: integer `2147483648`, expected i32"},
    {"pos_below_range", R"({"pos":[-2147483649,0]})", nullptr,
     "invalid type: integer `-2147483649`, expected i32"},
    {"pos_object", R"({"pos":{"x":1,"y":2}})", nullptr,
     "invalid type: map, expected a tuple of size 2"},
    // city
    {"city_two_texts", R"({"city":["de/berlin","Berlin"]})",
     [](Settings& s) {
       // Two texts suffice. The missing region, country and tz read as empty strings, while one
       // text fails with a message that still names five elements.
       s.city = City{"de/berlin", "Berlin", "", "", ""};
     },
     ""},
    {"city_five_texts", R"({"city":["a","b","c","d","e"]})",
     [](Settings& s) {
       s.city = City{"a", "b", "c", "d", "e"};
     },
     ""},
    {"city_one_text", R"({"city":["a"]})", nullptr,
     "invalid length 1, expected struct City with 5 elements"},
    {"city_empty_array", R"({"city":[]})", nullptr,
     "invalid length 0, expected struct City with 5 elements"},
    {"city_six_texts", R"({"city":["a","b","c","d","e","f"]})", nullptr,
     "invalid length 6, expected fewer elements in array"},
    {"city_array_bad_entry", R"({"city":["a",null]})", nullptr,
     "invalid type: null, expected a string"},
    {"city_object_minimal", R"({"city":{"name":"Berlin","slug":"de/berlin","extra":[1]}})",
     [](Settings& s) {
       // In the object form only "slug" and "name" are required. Key order is free, and an unknown
       // key such as "extra" is skipped whatever its value.
       s.city = City{"de/berlin", "Berlin", "", "", ""};
     },
     ""},
    {"city_empty_slug_passes", R"({"city":{"slug":"","name":""}})",
     [](Settings& s) { s.city = City{}; }, ""},
    {"city_without_name", R"({"city":{"slug":"a"}})", nullptr, "missing field `name`"},
    {"city_without_both", R"({"city":{}})", nullptr, "missing field `slug`"},
    {"city_null_region", R"({"city":{"slug":"a","name":"b","region":null}})", nullptr,
     "invalid type: null, expected a string"},
    {"city_number", R"({"city":5})", nullptr, "invalid type: integer `5`, expected struct City"},
    {"city_string", R"({"city":"Berlin"})", nullptr,
     R"(invalid type: string "Berlin", expected struct City)"},
};

// Each shared row runs through both readers, which must agree on the result and on the exact error
// text.
class SharedRules : public testing::TestWithParam<ReadCase> {};

// `ASSERT_*` here returns only from this helper, which is enough because the caller does nothing
// after it. Success compares against the defaults plus the row's change, and failure compares the
// whole message.
void expect_outcome(const Result<Settings>& read, const ReadCase& c) {
  if (c.error.empty()) {
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), defaults_with(c.expected_change));
  } else {
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST_P(SharedRules, TextReader) { expect_outcome(settings_from_text(GetParam().json), GetParam()); }

// The text is first parsed by nlohmann, which throws on malformed text, so only well-formed rows
// belong in the shared list.
TEST_P(SharedRules, ValueReader) {
  expect_outcome(settings_from_value(nlohmann::json::parse(GetParam().json)), GetParam());
}

// The row names become the test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, SharedRules, testing::ValuesIn(SHARED_CASES),
                         [](const auto& row) { return row.param.name; });

// What only text can carry: repeated keys, member order, layout, encoding.
const std::vector<ReadCase> TEXT_CASES = {
    {"duplicate_field", R"({"school":"sunni","school":"shia"})", nullptr,
     "duplicate field `school`"},
    {"duplicate_in_array_form_city", R"([{"slug":"a","name":"b","slug":"c"}])", nullptr,
     "duplicate field `slug`"},
    {"duplicate_city_field", R"({"city":{"slug":"a","name":"b","name":"c"}})", nullptr,
     "duplicate field `name`"},
    {"duplicate_unknown_key_is_skipped", R"({"x":1,"x":2,"lang":"nl"})",
     [](Settings& s) { s.lang = "nl"; }, ""},
    {"first_failure_in_text_order", R"({"school":1,"notify":"5"})", nullptr,
     "invalid type: integer `1`, expected a string"},
    {"whitespace_around", " \t\r\n{ \"lang\" :\n\"sv\" }\n\r\t ",
     [](Settings& s) { s.lang = "sv"; }, ""},
    {"trailing_character", "{} x", nullptr, "invalid JSON at byte 4"},
    {"second_value", "{}{}", nullptr, "invalid JSON at byte 3"},
    {"nul_after_the_value", std::string("{}\0x", 4), nullptr, "invalid JSON at byte 2"},
    {"nul_inside_a_string", std::string("{\"lang\":\"a\0\"}", 13), nullptr,
     "invalid JSON at byte 10"},
    {"byte_order_mark", "\xEF\xBB\xBF{}", nullptr, "invalid JSON at byte 0"},
    {"form_feed_is_not_whitespace", "\f{}", nullptr, "invalid JSON at byte 1"},
    {"empty_text", "", nullptr, "invalid JSON at byte 1"},
    {"comment", "/**/{}", nullptr, "invalid JSON at byte 1"},
    {"invalid_utf8_in_string", "{\"lang\":\"\xC3\x28\"}", nullptr, "invalid UTF-8"},
    {"overlong_utf8", "{\"lang\":\"\xC0\xAF\"}", nullptr, "invalid UTF-8"},
    {"encoded_surrogate", "{\"lang\":\"\xED\xA0\x80\"}", nullptr, "invalid UTF-8"},
    {"escaped_lone_surrogate", R"({"lang":"\ud800"})", nullptr, "invalid JSON at byte 16"},
    {"utf8_text_kept", "{\"city\":[\"x\",\"Z\xC3\xBCrich \xF0\x9F\x95\x8C\"]}",
     [](Settings& s) {
       s.city = City{"x", "Z\xC3\xBCrich \xF0\x9F\x95\x8C", "", "", ""};
     },
     ""},
    {"escapes_decoded", R"({"lang":"a\"\\\/\n\u00e9"})",
     [](Settings& s) { s.lang = "a\"\\/\n\xC3\xA9"; }, ""},
};

// These rows go through the text reader only. Repeated keys, layout and raw bytes do not survive a
// parse into an nlohmann value.
class TextRules : public testing::TestWithParam<ReadCase> {};

TEST_P(TextRules, TextReader) { expect_outcome(settings_from_text(GetParam().json), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, TextRules, testing::ValuesIn(TEXT_CASES),
                         [](const auto& row) { return row.param.name; });

// 200000 opening and 200000 closing brackets form the value of the unknown key "x". The read must
// get past them and still take "lang".
TEST(TextReader, DeepNestingUnderASkippedKeyIsHarmless) {
  const std::size_t depth = 200000;
  const std::string text =
      R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"lang":"da"})";
  const auto read = settings_from_text(text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().lang, "da");
}

// Traced: the root array is the array form, whose element 0 is city; that is itself an array, so
// city's array form applies, and its element 0, the slug, is a further array. The read fails there
// with a type error, three levels down, before the rest is looked at.
TEST(TextReader, DeepNestingInsideAFieldIsATypeError) {
  const std::size_t depth = 200000;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  const auto read = settings_from_text(text);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "invalid type: sequence, expected a string");
}

// A non-negative value within u32 is accepted when nlohmann holds it as signed, and -1 gives the
// same message the text reader gives. A binary value is not a number at all and must fail.
TEST(ValueReader, NumbersBuiltInCodeKeepTheirRules) {
  // A value made in code holds non-negative integers as signed numbers.
  EXPECT_EQ(settings_from_value(nlohmann::json{{"notify", 10}}).value().notify, 10U);
  EXPECT_EQ(settings_from_value(nlohmann::json{{"pos", {-1, 2}}}).value().pos, (Position{-1, 2}));
  EXPECT_EQ(settings_from_value(nlohmann::json{{"notify", -1}}).error(),
            "invalid type: integer `-1`, expected u32");
  EXPECT_FALSE(settings_from_value(nlohmann::json{{"notify", nlohmann::json::binary({1})}}).ok());
}

// Each row goes through both city readers. An empty expected error means success, and both results
// must then be equal.
TEST(CityReaders, ValueAndTextAgree) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", ""},
      {R"({"slug":"a","name":"b","tz":"UTC"})", ""},
      {R"(["a","b","c"])", ""},
      {R"({"name":"b"})", "missing field `slug`"},
      {"1.5", "invalid type: floating point `1.5`, expected struct City"},
  };
  for (const auto& [json, error] : cases) {
    SCOPED_TRACE(json);
    const auto from_text = city_from_text(json);
    const auto from_value = city_from_value(nlohmann::json::parse(json));
    ASSERT_EQ(from_text.ok(), error.empty());
    ASSERT_EQ(from_value.ok(), error.empty());
    if (error.empty()) {
      EXPECT_EQ(from_text.value(), from_value.value());
    } else {
      EXPECT_EQ(from_text.error(), error);
      EXPECT_EQ(from_value.error(), error);
    }
  }
  // "null" reads as success with no city, not as an error.
  EXPECT_EQ(city_from_text("null").value(), std::nullopt);
  // Three texts fill slug, name and region in that order; country and tz stay empty.
  EXPECT_EQ(city_from_text(R"(["a","b","c"])").value(), (City{"a", "b", "c", "", ""}));
  // A duplicate key can only show in text, so this check uses the text reader alone.
  EXPECT_EQ(city_from_text(R"({"slug":"a","slug":"b","name":"c"})").error(),
            "duplicate field `slug`");
}

// Indices follow the array-form positions: city 0, autoUpdate 16, pos 18, and slug 0, tz 4 inside
// a city. Keys match case-sensitively. The two EXPECTING strings are the names used in "expected
// struct ..." messages.
TEST(FieldIndex, MatchesKeysExactly) {
  EXPECT_EQ(settings_field_index("city"), 0U);
  EXPECT_EQ(settings_field_index("autoUpdate"), 16U);
  EXPECT_EQ(settings_field_index("pos"), 18U);
  EXPECT_EQ(settings_field_index("autoupdate"), std::nullopt);
  EXPECT_EQ(settings_field_index("School"), std::nullopt);
  EXPECT_EQ(city_field_index("slug"), 0U);
  EXPECT_EQ(city_field_index("tz"), 4U);
  EXPECT_EQ(city_field_index("TZ"), std::nullopt);
  EXPECT_EQ(SETTINGS_EXPECTING, "struct Settings");
  EXPECT_EQ(CITY_EXPECTING, "struct City");
}

}  // namespace
}  // namespace peloryn
