// The compact and pretty JSON forms, and their round trip through the readers.

#include <gtest/gtest.h>

#include "settings_model/settings_file.h"
#include "settings_model/settings_model.h"

namespace peloryn {

// Failures show the record as its compact JSON.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_to_json(settings); }

namespace {

// Sets each optional field to a present but edge value: method is an empty string rather than
// null, notify is reset to null, prayers is empty and pos has a negative x. This shows how the
// writers separate empty values from absent ones.
Settings full_settings() {
  Settings s = normalize_settings(default_settings());
  s.city = City{"tr/istanbul", "Istanbul", "", "TR", "Europe/Istanbul"};
  s.method = "";
  s.asr = "hanafi";
  s.notify.reset();
  s.hour12 = false;
  s.prayers.clear();
  s.pos = Position{-1604, 24};
  return s;
}

// Keys come out in one fixed order, 19 in all, with unset optionals written as null rather than
// dropped.
TEST(CompactJson, NormalisedDefaultsWriteAll19KeysInOrder) {
  EXPECT_EQ(settings_to_json(normalize_settings(default_settings())),
            R"({"city":null,"school":"sunni","method":null,"asr":null,"lang":"en","notify":0,)"
            R"("adhan":false,"sound":"off","prayers":["fajr","dhuhr","asr","maghrib","isha"],)"
            R"("jumuah":true,"quiet":true,"clock":true,"size":"small","theme":"auto",)"
            R"("hour12":null,"autostart":true,"autoUpdate":true,"expanded":false,"pos":null})");
}

// The empty method is written as "", the reset notify as null and the cleared prayers as [].
TEST(CompactJson, PresentValues) {
  EXPECT_EQ(settings_to_json(full_settings()),
            R"({"city":{"slug":"tr/istanbul","name":"Istanbul","region":"","country":"TR",)"
            R"("tz":"Europe/Istanbul"},"school":"sunni","method":"","asr":"hanafi","lang":"en",)"
            R"("notify":null,"adhan":false,"sound":"off","prayers":[],"jumuah":true,"quiet":true,)"
            R"("clock":true,"size":"small","theme":"auto","hour12":false,"autostart":true,)"
            R"("autoUpdate":true,"expanded":false,"pos":[-1604,24]})");
}

TEST(CompactJson, EscapesTexts) {
  Settings s = default_settings();
  // The name holds a quote, a backslash followed by n, a real newline, a tab and byte 0x01. The
  // region holds a two-byte UTF-8 sequence.
  s.city = City{"a/b", "q\"b\\n\nt\t\x01", "\xC3\xA9", "", ""};
  const std::string json = settings_to_json(s);
  EXPECT_NE(json.find(R"("slug":"a/b","name":"q\"b\\n\nt\t\u0001","region":"é")"),
            std::string::npos)
      << json;
}

// Two-space indent, each array element on its own line, ": " after each key, and no newline after
// the closing brace.
TEST(PrettyJson, MatchesTheFileLayoutByteForByte) {
  Settings s = normalize_settings(default_settings());
  s.pos = Position{1604, 24};
  const std::string expected =
      "{\n"
      "  \"city\": null,\n"
      "  \"school\": \"sunni\",\n"
      "  \"method\": null,\n"
      "  \"asr\": null,\n"
      "  \"lang\": \"en\",\n"
      "  \"notify\": 0,\n"
      "  \"adhan\": false,\n"
      "  \"sound\": \"off\",\n"
      "  \"prayers\": [\n"
      "    \"fajr\",\n"
      "    \"dhuhr\",\n"
      "    \"asr\",\n"
      "    \"maghrib\",\n"
      "    \"isha\"\n"
      "  ],\n"
      "  \"jumuah\": true,\n"
      "  \"quiet\": true,\n"
      "  \"clock\": true,\n"
      "  \"size\": \"small\",\n"
      "  \"theme\": \"auto\",\n"
      "  \"hour12\": null,\n"
      "  \"autostart\": true,\n"
      "  \"autoUpdate\": true,\n"
      "  \"expanded\": false,\n"
      "  \"pos\": [\n"
      "    1604,\n"
      "    24\n"
      "  ]\n"
      "}";
  EXPECT_EQ(settings_to_pretty_json(s), expected);
}

TEST(PrettyJson, CityObjectAndEmptyList) {
  const std::string pretty = settings_to_pretty_json(full_settings());
  // rfind with position 0 tests for a prefix: the nested city object opens on the first key line
  // and indents its own keys by four spaces.
  EXPECT_EQ(pretty.rfind("{\n  \"city\": {\n    \"slug\": \"tr/istanbul\",\n", 0), 0U) << pretty;
  EXPECT_NE(pretty.find("    \"tz\": \"Europe/Istanbul\"\n  },\n  \"school\""), std::string::npos);
  // An empty array stays on one line as [] instead of being opened across lines.
  EXPECT_NE(pretty.find("\n  \"prayers\": [],\n"), std::string::npos);
  // Line breaks are LF only.
  EXPECT_EQ(pretty.find('\r'), std::string::npos);
  EXPECT_EQ(pretty.back(), '}');
}

TEST(Writers, RoundTripThroughTheReaders) {
  // The unnormalised defaults are included too, so the readers must return exactly the written
  // record without normalising it.
  for (const Settings& s :
       {default_settings(), normalize_settings(default_settings()), full_settings()}) {
    EXPECT_EQ(settings_from_text(settings_to_json(s)).value(), s);
    EXPECT_EQ(settings_from_text(settings_to_pretty_json(s)).value(), s);
    // The in-memory JSON value form must round-trip as well as both text forms.
    EXPECT_EQ(settings_from_value(settings_to_value(s)).value(), s);
  }
}

TEST(Writers, ValueHoldsEveryKey) {
  const nlohmann::json value = settings_to_value(full_settings());
  // All 19 keys are present even when some hold null.
  EXPECT_EQ(value.size(), 19U);
  EXPECT_EQ(value.at("pos"), nlohmann::json::array({-1604, 24}));
  EXPECT_TRUE(value.at("notify").is_null());
  EXPECT_EQ(value.at("city").at("country"), "TR");
}

}  // namespace
}  // namespace peloryn
