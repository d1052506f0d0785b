// The native string tables: the embedded bytes, the build-once map and the
// lookup, fallback and placeholder rules.

#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "string_tables/string_tables.h"
#include "string_tables/translation_map.h"
#include "string_tables/translation_sources.h"

namespace peloryn {
namespace {

constexpr int THREADS = 8;

// Runs body on THREADS threads released together, so that they race for the
// first use.
template <class Body>
void race(Body body) {
  std::latch start(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// First in the file so that, in a binary of its own, it is the first use of
// the process-wide map.
TEST(TranslationsBuildOnce, ConcurrentFirstLookupsOfTheEmbeddedTablesAgree) {
  std::vector<std::string> seen(THREADS);
  race([&](int i) { seen[i] = translate(i % 2 ? "de" : "tr", "app", "save"); });
  for (int i = 0; i < THREADS; ++i) EXPECT_EQ(seen[i], i % 2 ? "Speichern" : "Kaydet");
}

TEST(TranslationsBuildOnce, ConcurrentCallersWaitForTheOneBuild) {
  std::atomic<int> builds{0};
  const LazyTranslations lazy([&] {
    ++builds;
    // Keeps the build in progress while the other threads arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const TranslationSource rows[] = {{"en", R"({"app":{"save":"Save"}})"}};
    return build_translations(rows);
  });
  std::vector<const TranslationMap*> maps(THREADS);
  std::vector<std::string> texts(THREADS);
  race([&](int i) {
    maps[i] = &lazy.get();
    texts[i] = translate_in(*maps[i], "en", "app", "save");
  });
  EXPECT_EQ(builds.load(), 1);
  for (int i = 0; i < THREADS; ++i) {
    EXPECT_EQ(maps[i], maps[0]);
    EXPECT_EQ(texts[i], "Save");
  }
  lazy.get();
  EXPECT_EQ(builds.load(), 1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The tables the pages get: src/i18n with the platform's wording.
TEST(TranslationSources, AreThePagesTablesByteForByteInLangsOrder) {
  const char* const langs[] = {"en", "fr", "de", "nl", "tr", "ar", "ur", "sv", "da"};
  ASSERT_EQ(TRANSLATION_SOURCES.size(), std::size(langs));
  for (std::size_t i = 0; i < TRANSLATION_SOURCES.size(); ++i) {
    SCOPED_TRACE(langs[i]);
    EXPECT_EQ(TRANSLATION_SOURCES[i].code, langs[i]);
    const std::string file = read_file(std::string(PELORYN_I18N_VARIANTS_DIR) + "/" +
                                       PELORYN_WORDING + "/i18n/" + langs[i] + ".json");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(TRANSLATION_SOURCES[i].text == file);  // not printed: 10 kB each
  }
}

TEST(TranslationSources, EveryEmbeddedTableParses) {
  const TranslationMap map = build_translations(TRANSLATION_SOURCES);
  ASSERT_EQ(map.size(), TRANSLATION_SOURCES.size());
  for (const auto& [code, table] : map) {
    EXPECT_TRUE(table.is_object()) << code;
    EXPECT_EQ(lookup_in(map, code, "app", "setupTitle").has_value(), true) << code;
  }
}

struct TranslateCase {
  const char* lang;
  const char* section;
  const char* key;
  const char* expected;
};

TEST(Translate, FindsTheLanguageThenEnglishThenTheKey) {
  const TranslateCase cases[] = {
      {"fr", "app", "save", "Enregistrer"},
      {"ar", "prayers", "fajr", "الفجر"},
      {"ur", "prayers", "sunrise", "طلوعِ آفتاب"},
      {"tr", "prayers", "isha", "Yatsı"},
      {"da", "app", "trayQuit", "Afslut Peloryn"},
      {"en", "app", "setupTitle", "Peloryn settings"},
      // Codes outside LANGS, and those of LANGS in another case, find nothing.
      {"EN", "app", "save", "Save"},
      {"Fr", "app", "save", "Save"},
      {"xx", "prayers", "asr", "Asr"},
      {"", "app", "upToDate", "Peloryn is up to date."},
      // A key missing everywhere, or asked for in the wrong section.
      {"fr", "app", "noSuchKey", "noSuchKey"},
      {"en", "prayers", "save", "save"},
      {"de", "nosection", "save", "save"},
      // A section or a whole table is not a text.
      {"en", "app", "", ""},
      {"en", "lang", "en", "en"},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + "/" + c.section + "/" + c.key);
    EXPECT_EQ(translate(c.lang, c.section, c.key), c.expected);
  }
}

// The platform's name appears only in the wording of its own build.
TEST(Translate, NamesThePlatformItWasBuiltFor) {
  const bool windows = std::string_view(PELORYN_WORDING) == "windows";
  EXPECT_EQ(translate("en", "app", "autostart"), windows ? "Start with Windows" : "Start at login");
  EXPECT_EQ(translate("en", "app", "matchWindows"), windows ? "Match Windows" : "Match the system");
  EXPECT_EQ(translate("de", "app", "autostart"),
            windows ? "Mit Windows starten" : "Bei der Anmeldung starten");
}

TEST(LookupTranslation, GivesNothingOutsideTheExactCode) {
  EXPECT_EQ(lookup_translation("sv", "app", "off"), "Av");
  EXPECT_EQ(lookup_translation("SV", "app", "off"), std::nullopt);
  EXPECT_EQ(lookup_translation("sv ", "app", "off"), std::nullopt);
  EXPECT_EQ(lookup_translation("sv", "app", "missing"), std::nullopt);
  // Top-level members that are no section: a text, a boolean.
  EXPECT_EQ(lookup_translation("sv", "dir", "ltr"), std::nullopt);
  EXPECT_EQ(lookup_translation("sv", "hour12", "x"), std::nullopt);
}

// Tables with holes, values that are not texts and a text that is no JSON.
class InjectedTables : public ::testing::Test {
 protected:
  static constexpr TranslationSource ROWS[] = {
      {"en", R"({"app": {"a": "A", "b": "B", "n": "N", "t": "T", "o": "O", "z": "Z", "l": "L"},
                 "prayers": {"asr": "Asr"}})"},
      {"fr", R"({"app": {"a": "A-fr", "n": 5, "t": true, "o": {"x": "y"}, "z": null,
                         "l": ["L-fr"]},
                 "prayers": "not an object"})"},
      {"de", R"({"app": {"a": "A-de", )"},  // cut short: does not parse
      {"nl", R"({"app": {"a": "first"}})"},
      {"nl", R"({"app": {"b": "second"}})"},  // a repeated code replaces the earlier row
  };
  const TranslationMap map_ = build_translations(ROWS);
};

TEST_F(InjectedTables, OnlyTextsCountAndEverythingElseFallsBack) {
  const TranslateCase cases[] = {
      {"fr", "app", "a", "A-fr"},      {"fr", "app", "b", "B"},  // missing in fr only
      {"fr", "app", "n", "N"},                                   // number
      {"fr", "app", "t", "T"},                                   // boolean
      {"fr", "app", "o", "O"},                                   // object
      {"fr", "app", "z", "Z"},                                   // null
      {"fr", "app", "l", "L"},                                   // array
      {"fr", "prayers", "asr", "Asr"},                           // section that is no object
      {"fr", "app", "gone", "gone"},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + "/" + c.section + "/" + c.key);
    EXPECT_EQ(translate_in(map_, c.lang, c.section, c.key), c.expected);
    if (std::string(c.expected) != "A-fr") {
      EXPECT_EQ(lookup_in(map_, c.lang, c.section, c.key), std::nullopt);
    }
  }
}

TEST_F(InjectedTables, ATextThatFailsToParseIsNullAndFallsBackToEnglish) {
  ASSERT_EQ(map_.count("de"), 1u);
  EXPECT_TRUE(map_.at("de").is_null());
  EXPECT_EQ(lookup_in(map_, "de", "app", "a"), std::nullopt);
  EXPECT_EQ(translate_in(map_, "de", "app", "a"), "A");
  EXPECT_EQ(translate_in(map_, "de", "prayers", "asr"), "Asr");
}

TEST_F(InjectedTables, ARepeatedCodeKeepsTheLastRow) {
  EXPECT_EQ(map_.size(), 4u);
  EXPECT_EQ(translate_in(map_, "nl", "app", "b"), "second");
  EXPECT_EQ(translate_in(map_, "nl", "app", "a"), "A");
}

TEST(LazyTranslations, ABrokenSourceBuildsOnceToNullAndFallsBack) {
  int builds = 0;
  const LazyTranslations lazy([&] {
    ++builds;
    const TranslationSource rows[] = {{"en", R"({"app":{"save":"Save"}})"}, {"fr", "{\"app\""}};
    return build_translations(rows);
  });
  EXPECT_EQ(translate_in(lazy.get(), "fr", "app", "save"), "Save");
  EXPECT_TRUE(lazy.get().at("fr").is_null());
  EXPECT_EQ(builds, 1);
}

struct ArgsCase {
  const char* lang;
  const char* key;
  PlaceholderValues values;
  const char* expected;
};

TEST(TranslateArgs, FillsNamedPlaceholdersInOrder) {
  const ArgsCase cases[] = {
      {"en", "before", {{"n", "10"}}, "10 minutes before"},
      {"en", "notifySoon", {{"prayer", "Asr"}, {"n", "5"}}, "Asr begins in 5 minutes."},
      {"en", "notifySoon", {{"n", "5"}, {"prayer", "Asr"}}, "Asr begins in 5 minutes."},
      {"tr", "notifySoon", {{"prayer", "İkindi"}, {"n", "5"}}, "İkindi vaktine 5 dakika kaldı."},
      {"ur", "notifySoon", {{"prayer", "عصر"}, {"n", "5"}}, "5 منٹ میں عصر کا وقت ہوگا۔"},
      {"XX", "before", {{"n", "15"}}, "15 minutes before"},
      // Arabic counts of three to ten take the plural.
      {"ar", "before", {{"n", "5"}}, "قبل 5 دقائق"},
      {"ar", "before", {{"n", "10"}}, "قبل 10 دقائق"},
      {"ar", "notifySoon", {{"prayer", "العصر"}, {"n", "5"}}, "يحين وقت صلاة العصر بعد 5 دقائق."},
      // No pairs, or pairs that name no placeholder of the text.
      {"en", "notifySoon", {}, "{prayer} begins in {n} minutes."},
      {"en", "notifySoon", {{"prayer", "Isha"}}, "Isha begins in {n} minutes."},
      {"en", "before", {{"N", "5"}, {"city", "Leeds"}}, "{n} minutes before"},
      {"en", "noSuchKey", {{"n", "5"}}, "noSuchKey"},
      // A value holding a later pair's placeholder is filled by that pair ...
      {"en", "notifySoon", {{"prayer", "{n}"}, {"n", "5"}}, "5 begins in 5 minutes."},
      // ... but a value is never scanned again for its own placeholder.
      {"en", "notifySoon", {{"prayer", "{prayer}!"}, {"n", "5"}}, "{prayer}! begins in 5 minutes."},
      // Only the app section is used.
      {"en", "fajr", {}, "fajr"},
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + "/" + c.key);
    EXPECT_EQ(translate_args(c.lang, c.key, c.values), c.expected);
  }
}

TEST(FillPlaceholders, ReplacesEveryOccurrenceLeftToRightWithoutOverlaps) {
  EXPECT_EQ(fill_placeholders("{n}+{n}={n}{n}", {{"n", "1"}}), "1+1=11");
  EXPECT_EQ(fill_placeholders("{{n}}", {{"n", "1"}}), "{1}");
  EXPECT_EQ(fill_placeholders("{n", {{"n", "1"}}), "{n");
  EXPECT_EQ(fill_placeholders("{n}", {{"n", "{n}{n}"}}), "{n}{n}");
  EXPECT_EQ(fill_placeholders("{a}{b}", {{"a", "{b}"}, {"b", "x"}}), "xx");
  EXPECT_EQ(fill_placeholders("{b}{a}", {{"b", "{a}"}, {"a", ""}}), "");
  EXPECT_EQ(fill_placeholders("", {{"n", "1"}}), "");
}

}  // namespace
}  // namespace peloryn
