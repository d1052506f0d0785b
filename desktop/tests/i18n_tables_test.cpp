// The string tables of src/i18n as files: their form, their members and
// that every language carries the same keys and placeholders as English.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;
using ::testing::IsEmpty;
using ::testing::Not;

// The values one table's head members must hold; hour12 is true only for Urdu in HEADS.
struct Head {
  const char* code;
  const char* locale;
  const char* dir;
  bool hour12;
  const char* native_name;
};

// Every test iterates this list, so a table in src/i18n is checked only once it has a row here.
const Head HEADS[] = {
    {"en", "en-GB", "ltr", false, "English"}, {"fr", "fr-FR", "ltr", false, "Français"},
    {"de", "de-DE", "ltr", false, "Deutsch"}, {"nl", "nl-NL", "ltr", false, "Nederlands"},
    {"tr", "tr-TR", "ltr", false, "Türkçe"},  {"ar", "ar", "rtl", false, "العربية"},
    {"ur", "ur-PK", "rtl", true, "اردو"},     {"sv", "sv-SE", "ltr", false, "Svenska"},
    {"da", "da-DK", "ltr", false, "Dansk"},
};

// keys_of yields keys in file order, and the comparison is between vectors, so order counts as
// much as presence.
const std::vector<std::string> MEMBERS = {"lang",    "locale",  "dir",  "hour12", "nativeName",
                                          "prayers", "methods", "site", "app"};
// Sections whose texts are compared key for key with English.
const char* const SECTIONS[] = {"prayers", "methods", "site", "app"};

std::string read_file(const std::string& path) {
  // Binary mode keeps any \r so the form test can find it. A missing file reads as empty text,
  // which then fails to parse.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string table_text(const std::string& code) {
  return read_file(std::string(PELORYN_SOURCE_DIR) + "/src/i18n/" + code + ".json");
}

// Passing false means bad input gives a discarded value instead of an exception, so tests can
// assert on is_discarded().
ordered_json parse(const std::string& text) { return ordered_json::parse(text, nullptr, false); }

// A non-object gives no keys, so a missing or wrongly typed section compares unequal to English
// instead of throwing.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  if (object.is_object()) {
    for (const auto& item : object.items()) keys.push_back(item.key());
  }
  return keys;
}

// A multiset keeps counts, so "{n} {n}" differs from "{n}". Only braces around letters count:
// "{1}" is not a placeholder.
std::multiset<std::string> placeholders(const std::string& text) {
  static const std::regex placeholder(R"(\{[A-Za-z]+\})");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// Every way in which a table differs from the English reference.
std::vector<std::string> problems(const ordered_json& reference, const ordered_json& table) {
  std::vector<std::string> found;
  // The checks below index into the table as an object, so anything else stops here with a single
  // problem.
  if (!table.is_object()) return {"not a JSON object"};
  if (keys_of(table) != MEMBERS) found.push_back("members out of order or missing");
  for (const char* section : SECTIONS) {
    // A missing section becomes a null value with no keys, so it is reported as differing from
    // English.
    const ordered_json& mine = table.contains(section) ? table[section] : ordered_json();
    const ordered_json& theirs = reference[section];
    // After a key mismatch the per-key checks for that section are skipped, so each section gives
    // at most one key problem.
    if (keys_of(mine) != keys_of(theirs)) {
      found.push_back(std::string(section) + ": keys differ from English");
      continue;
    }
    for (const auto& [key, text] : theirs.items()) {
      const std::string where = std::string(section) + "." + key;
      // A number or an empty string is one problem; placeholders are compared only for usable
      // text.
      if (!mine[key].is_string() || mine[key].get<std::string>().empty()) {
        found.push_back(where + ": not a non-empty text");
      } else if (placeholders(mine[key].get<std::string>()) != placeholders(text)) {
        found.push_back(where + ": placeholders differ from English");
      }
    }
  }
  return found;
}

TEST(I18nTables, AreTwoSpaceIndentedUtf8JsonWithLfLineEnds) {
  for (const Head& head : HEADS) {
    SCOPED_TRACE(head.code);
    const std::string text = table_text(head.code);
    // parse() refuses malformed UTF-8 as well as malformed JSON.
    const ordered_json table = parse(text);
    ASSERT_FALSE(table.is_discarded());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text, table.dump(2) + "\n");
  }
}

TEST(I18nTables, HeadMembersAreEachLanguagesOwn) {
  for (const Head& head : HEADS) {
    SCOPED_TRACE(head.code);
    const ordered_json table = parse(table_text(head.code));
    ASSERT_TRUE(table.is_object());
    EXPECT_EQ(table["lang"], head.code);
    EXPECT_EQ(table["locale"], head.locale);
    EXPECT_EQ(table["dir"], head.dir);
    EXPECT_EQ(table["hour12"], head.hour12);
    EXPECT_EQ(table["nativeName"], head.native_name);
  }
}

TEST(I18nTables, EnglishHasTheSectionsKeysAndPlaceholdersTheProgramReads) {
  const ordered_json en = parse(table_text("en"));
  ASSERT_TRUE(en.is_object());
  EXPECT_EQ(keys_of(en), MEMBERS);
  EXPECT_EQ(keys_of(en["prayers"]),
            (std::vector<std::string>{"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}));
  // The settings page lists the methods in this order.
  EXPECT_EQ(keys_of(en["methods"]),
            (std::vector<std::string>{"MuslimWorldLeague", "NorthAmerica", "MoonsightingCommittee",
                                      "Egyptian", "Karachi", "UmmAlQura", "Dubai", "Kuwait",
                                      "Qatar", "Singapore", "Tehran", "Turkey", "UOIF"}));
  // 5 head members, 6 prayers, 13 methods, 16 site texts and 64 app texts add up to 104.
  EXPECT_EQ(en["site"].size(), 16u);
  EXPECT_EQ(en["app"].size(), 64u);
  EXPECT_EQ(5 + en["prayers"].size() + en["methods"].size() + en["site"].size() + en["app"].size(),
            104u);

  using Set = std::multiset<std::string>;
  const struct {
    const char* section;
    const char* key;
    Set expected;
  } filled[] = {
      {"site", "methodDefault", {"{method}"}},
      {"site", "asrDefault", {"{asr}"}},
      {"app", "in", {"{t}"}},
      {"app", "qibla", {"{deg}"}},
      {"app", "detected", {"{city}"}},
      {"app", "before", {"{n}"}},
      {"app", "version", {"{v}"}},
      {"app", "trayOpen", {"{city}"}},
      {"app", "notifyNow", {"{prayer}"}},
      {"app", "notifySoon", {"{prayer}", "{n}"}},
      {"app", "installing", {"{v}"}},
      {"app", "tomorrowEvent", {"{name}"}},
      {"app", "credits", {"{list}"}},
  };
  // Every English text with a placeholder must have a row in filled: 13 rows now, so a new
  // placeholder text fails until it is listed.
  std::size_t with_placeholders = 0;
  for (const char* section : SECTIONS) {
    for (const auto& item : en[section].items()) {
      with_placeholders += placeholders(item.value().get<std::string>()).empty() ? 0 : 1;
    }
  }
  EXPECT_EQ(with_placeholders, std::size(filled));
  for (const auto& f : filled) {
    // The expected value is a multiset, so notifySoon must hold both {prayer} and {n}.
    EXPECT_EQ(placeholders(en[f.section][f.key].get<std::string>()), f.expected) << f.key;
  }
  // The widget page cuts this text at its one placeholder.
  EXPECT_EQ(en["app"]["in"], "in {t}");
}

TEST(I18nTables, EveryLanguageMatchesEnglishKeyForKey) {
  const ordered_json en = parse(table_text("en"));
  ASSERT_TRUE(en.is_object());
  for (const Head& head : HEADS) {
    EXPECT_THAT(problems(en, parse(table_text(head.code))), IsEmpty()) << head.code;
  }
}

TEST(I18nTables, TranslationsAreNotLeftInEnglish) {
  const ordered_json en = parse(table_text("en"));
  for (const Head& head : HEADS) {
    // English is the reference and would equal itself.
    if (std::string(head.code) == "en") continue;
    const ordered_json table = parse(table_text(head.code));
    // Texts a translator must always write anew.
    for (const char* key : {"settings", "save", "cancel", "notifyNow", "jumuahBody"}) {
      // For these keys, a text copied from English fails.
      EXPECT_NE(table["app"][key], en["app"][key]) << head.code << " " << key;
    }
  }
}

TEST(I18nTables, RightToLeftExactlyForArabicAndUrdu) {
  for (const Head& head : HEADS) {
    const std::string code = head.code;
    const ordered_json table = parse(table_text(code));
    // dir must be "rtl" for Arabic and Urdu and anything else for every other code.
    EXPECT_EQ(table["dir"] == "rtl", code == "ar" || code == "ur") << code;
  }
}

TEST(I18nTables, TheCheckCatchesADroppedKeyOrPlaceholder) {
  const ordered_json en = parse(table_text("en"));
  ordered_json fr = parse(table_text("fr"));
  // French must start clean, or a spoiler's problem could come from the table itself.
  ASSERT_THAT(problems(en, fr), IsEmpty());

  const struct {
    const char* what;
    void (*spoil)(ordered_json&);
  } spoilers[] = {
      {"dropped key", [](ordered_json& t) { t["app"].erase("trayShow"); }},
      {"dropped placeholder",
       [](ordered_json& t) { t["app"]["notifySoon"] = "Bientôt, dans {n} minutes."; }},
      {"renamed placeholder", [](ordered_json& t) { t["app"]["in"] = "dans {time}"; }},
      {"extra placeholder", [](ordered_json& t) { t["app"]["save"] = "Enregistrer {v}"; }},
      {"empty text", [](ordered_json& t) { t["prayers"]["asr"] = ""; }},
      {"number for a text", [](ordered_json& t) { t["site"]["calc"] = 1; }},
      {"keys reordered",
       [](ordered_json& t) {
         // An ordered_json keeps a key at its first insertion, so writing sunrise first and then
         // all keys moves sunrise ahead of fajr while every key stays present.
         ordered_json prayers = ordered_json::object();
         prayers["sunrise"] = t["prayers"]["sunrise"];
         for (const auto& item : t["prayers"].items()) prayers[item.key()] = item.value();
         t["prayers"] = prayers;
       }},
      {"member dropped", [](ordered_json& t) { t.erase("hour12"); }},
  };
  for (const auto& spoiler : spoilers) {
    // Each spoiler works on its own fresh copy, so it is tested alone.
    ordered_json spoilt = fr;
    spoiler.spoil(spoilt);
    EXPECT_THAT(problems(en, spoilt), Not(IsEmpty())) << spoiler.what;
  }
  // A null table must give "not a JSON object".
  EXPECT_THAT(problems(en, ordered_json()), Not(IsEmpty()));
}

std::string variant_text(const std::string& wording, const std::string& code) {
  // For wording "windows" and code "en", this reads <variants>/windows/i18n/en.json.
  return read_file(std::string(PELORYN_I18N_VARIANTS_DIR) + "/" + wording + "/i18n/" + code +
                   ".json");
}

// The Windows wording is src/i18n byte for byte.
TEST(I18nWording, WindowsKeepsTheTablesAsTheyAre) {
  for (const Head& head : HEADS) {
    SCOPED_TRACE(head.code);
    const std::string text = variant_text("windows", head.code);
    // read_file gives empty text for a missing file, so without this check a missing variant could
    // equal a missing table.
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text == table_text(head.code));
  }
}

// The Linux wording changes the two texts that name Windows, in every
// language, and nothing else: same form, keys and placeholders.
TEST(I18nWording, LinuxReplacesOnlyTheTextsThatNameWindows) {
  const ordered_json en = parse(variant_text("linux", "en"));
  ASSERT_TRUE(en.is_object());
  EXPECT_EQ(en["app"]["autostart"], "Start at login");
  EXPECT_EQ(en["app"]["matchWindows"], "Match the system");
  for (const Head& head : HEADS) {
    SCOPED_TRACE(head.code);
    const std::string text = variant_text("linux", head.code);
    const ordered_json linux = parse(text);
    ASSERT_FALSE(linux.is_discarded());
    EXPECT_EQ(text, linux.dump(2) + "\n");
    // The tables are checked against the Linux English, so keys and placeholders must agree within
    // the Linux wording.
    EXPECT_THAT(problems(en, linux), IsEmpty());
    for (const char* section : SECTIONS) {
      for (const auto& [key, value] : linux[section].items()) {
        EXPECT_EQ(value.get<std::string>().find("Windows"), std::string::npos) << key;
      }
    }
    // Each of the two texts must differ from Windows. After Linux's text is copied into the
    // Windows table, full equality shows that no other text changed.
    ordered_json windows = parse(table_text(head.code));
    for (const char* key : {"autostart", "matchWindows"}) {
      EXPECT_NE(linux["app"][key], windows["app"][key]) << key;
      windows["app"][key] = linux["app"][key];
    }
    EXPECT_EQ(linux, windows) << "any other text differs";
  }
}

}  // namespace
