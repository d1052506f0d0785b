// settings.json in a real temporary folder: reading in its failure cases
// and the write through a temporary file and one replace.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_model/settings_file.h"
#include "held_open.h"
#include "peloryn/shell/platform.h"
#include "write_failure.h"

namespace peloryn {

// Failures show the record as its compact JSON.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_to_json(settings); }

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Read as the program reads it, which lets a replace go on meanwhile.
std::string read_bytes(const fs::path& path) { return shell::read_file(path).value_or(""); }

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("peloryn-settings-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    paths_.config_dir = root_ / "config" / "com.peloryn.desktop";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path file() const { return *paths_.config_dir / "settings.json"; }
  // The folder's names: a save leaves none of its temporary files behind.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(*paths_.config_dir)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  void put(const std::string& bytes) const {
    fs::create_directories(*paths_.config_dir);
    write_bytes(file(), bytes);
  }

  fs::path root_;
  shell::AppPaths paths_;
};

Settings with_city() {
  Settings s = normalize_settings(default_settings());
  s.city = City{"de/berlin", "Berlin", "", "DE", "Europe/Berlin"};
  s.lang = "de";
  s.pos = Position{3, 4};
  return s;
}

TEST_F(SettingsFile, PathIsInTheConfigFolder) {
  EXPECT_EQ(settings_path(paths_), file());
  EXPECT_EQ(settings_path(shell::AppPaths{}), std::nullopt);
}

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
  EXPECT_EQ(read_settings_file(paths_), default_settings());
  const Settings normalised = normalize_settings(read_settings_file(paths_));
  EXPECT_EQ(normalised.sound, "off");
  EXPECT_FALSE(normalised.adhan);
  EXPECT_FALSE(normalised.city);
}

TEST_F(SettingsFile, ReadingRules) {
  const std::string city = R"("city":["de/berlin","Berlin"])";
  Settings berlin = default_settings();
  berlin.city = City{"de/berlin", "Berlin", "", "", ""};
  Settings berlin_fr = berlin;
  berlin_fr.lang = "fr";
  Settings array_form = default_settings();
  array_form.city = berlin.city;
  array_form.school = "shia";

  const std::vector<std::pair<std::string, Settings>> cases = {
      {"{" + city + "}", berlin},
      {"{" + city + ",\"unknown\":[1,2],\"lang\":\"fr\"}", berlin_fr},
      {"{" + city + "}\n\n  \r\n", berlin},
      {R"([["de/berlin","Berlin"],"shia"])", array_form},
      // Each of these loses everything, the city included.
      {"\xEF\xBB\xBF{" + city + "}", default_settings()},
      {"{" + city + ",\"school\":\"sunni\",\"school\":\"shia\"}", default_settings()},
      {"{" + city + ",\"notify\":\"5\"}", default_settings()},
      {"{" + city + "}x", default_settings()},
      {"{" + city + std::string("}\n\0", 3), default_settings()},
      {"{\"city\":[\"de/berlin\",\"Berl\xFF\"]}", default_settings()},
      {"{" + city, default_settings()},
      {"", default_settings()},
      {" \n ", default_settings()},
      {"null", default_settings()},
  };
  for (const auto& [content, expected] : cases) {
    SCOPED_TRACE(content);
    put(content);
    EXPECT_EQ(read_settings_file(paths_), expected);
  }
}

TEST_F(SettingsFile, UnreadableFileGivesTheDefaults) {
  fs::create_directories(file());  // a folder where the file should be
  EXPECT_EQ(read_settings_file(paths_), default_settings());
}

TEST_F(SettingsFile, NoFolderMeansNoFileAtAll) {
  const shell::AppPaths unresolved;
  EXPECT_TRUE(write_settings(unresolved, with_city()).ok());  // nothing to write to
  EXPECT_EQ(read_settings_file(unresolved), default_settings());
  EXPECT_FALSE(fs::exists(*paths_.config_dir));
}

TEST_F(SettingsFile, WriteCreatesTheFolderAndReplacesTheFile) {
  ASSERT_TRUE(write_settings(paths_, normalize_settings(default_settings())).ok());
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());
  EXPECT_EQ(read_bytes(file()), settings_to_pretty_json(with_city()));
  EXPECT_THAT(names(), ElementsAre("settings.json"));
  EXPECT_EQ(read_settings_file(paths_), with_city());
}

// Every save writes a new file of a name of its own: one left under an
// earlier name, or by another program, is never written into.
TEST_F(SettingsFile, AStaleTemporaryFileIsNeitherWrittenNorInTheWay) {
  put("{\"lang\":\"nl\"}");
  write_bytes(*paths_.config_dir / "settings.json.tmp", "stale");
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());
  EXPECT_EQ(read_bytes(file()), settings_to_pretty_json(with_city()));
  EXPECT_EQ(read_bytes(*paths_.config_dir / "settings.json.tmp"), "stale");
}

// The temporary file of a save that was killed before its replace goes
// with a later save, once it is far older than any save takes.
TEST_F(SettingsFile, TheTemporaryFileOfAKilledSaveIsRemovedLater) {
  put("{\"lang\":\"nl\"}");
  const fs::path killed = *paths_.config_dir / ".settings.json.0123456789abcdef.tmp";
  const fs::path running = *paths_.config_dir / ".settings.json.fedcba9876543210.tmp";
  write_bytes(killed, "{");
  write_bytes(running, "{");
  fs::last_write_time(killed, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());
  EXPECT_THAT(names(), ElementsAre(running.filename().string(), "settings.json"));
}

TEST_F(SettingsFile, FailedReplaceLeavesTheOldContent) {
  fs::create_directories(file());
  write_bytes(file() / "keep", "old");  // a non-empty folder cannot be replaced
  const Status written = write_settings(paths_, with_city());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("could not write " + file().string() + ": ", 0), 0u)
      << written.error();
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(read_bytes(file() / "keep"), "old");
  EXPECT_THAT(names(), ElementsAre("settings.json"));  // the temporary file went
}

// A regular file where a folder of the path should be: no one, root
// included, can make that folder or write beneath it.
TEST_F(SettingsFile, AFolderThatCannotBeMadeIsAnsweredAsAFailure) {
  write_bytes(root_ / "config", "a file, not a folder");
  const Status written = write_settings(paths_, with_city());
  ASSERT_FALSE(written.ok());
  EXPECT_THAT(written.error(), testing::write_failure_of(file()));
  EXPECT_TRUE(fs::is_regular_file(root_ / "config"));
}

// The latest as settings.json.unreadable, the four before it numbered from
// the newest, and the oldest dropped.
TEST_F(SettingsFile, UnreadableFilesAreKeptBeforeTheyAreReplaced) {
  const std::vector<std::string> unreadable = {
      "{\"city\":[\"de/berlin\",\"Berlin\"],\"notify\":\"5\"}",  // one bad value
      "\xEF\xBB\xBF{}",
      "{\"lang\":\"de\"",
      "",
      "[",
      "{}x",
  };
  const auto kept = [this] {
    std::vector<std::string> texts;
    for (std::size_t older = 0; fs::exists(unreadable_settings_path(file(), older)); ++older) {
      texts.push_back(read_bytes(unreadable_settings_path(file(), older)));
    }
    return texts;
  };
  std::vector<std::string> newest_first;
  for (const std::string& bytes : unreadable) {
    SCOPED_TRACE(bytes);
    put(bytes);
    ASSERT_EQ(read_settings_file(paths_), default_settings());
    ASSERT_TRUE(write_settings(paths_, with_city()).ok());
    newest_first.insert(newest_first.begin(), bytes);
    if (newest_first.size() > 5) newest_first.pop_back();
    EXPECT_EQ(kept(), newest_first);
    EXPECT_EQ(read_bytes(file()), settings_to_pretty_json(with_city()));
  }
  // A readable file is replaced as it is: the kept files stay.
  ASSERT_TRUE(write_settings(paths_, normalize_settings(default_settings())).ok());
  EXPECT_EQ(kept(), newest_first);
  EXPECT_EQ(read_settings_file(paths_), normalize_settings(default_settings()));
}

TEST_F(SettingsFile, AReadableOrMissingFileLeavesNothingBeside) {
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());  // no file yet
  put("{\"lang\":\"nl\"}");
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(*paths_.config_dir), {}),
            std::vector<fs::path>({file()}));
}

TEST_F(SettingsFile, AFileThatCannotBeKeptIsNotReplaced) {
  put("{\"notify\":\"5\"}");
  const fs::path kept = *paths_.config_dir / "settings.json.unreadable";
  fs::create_directories(kept);
  write_bytes(kept / "in-the-way", "x");  // a non-empty folder cannot be replaced
  const Status written = write_settings(paths_, with_city());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("could not keep " + file().string() + " as " + kept.string(), 0),
            0u)
      << written.error();
  EXPECT_EQ(read_bytes(file()), "{\"notify\":\"5\"}");
}

TEST_F(SettingsFile, AFileThatAnotherHandleHoldsOpenIsStillReplaced) {
  ASSERT_TRUE(write_settings(paths_, with_city()).ok());
  const testing::HeldOpen reader(file());
  ASSERT_TRUE(reader.is_open());
  Settings next = with_city();
  next.city->name = "Hamburg";
  ASSERT_TRUE(write_settings(paths_, next).ok());
  EXPECT_EQ(read_bytes(file()), settings_to_pretty_json(next));
  EXPECT_THAT(names(), ElementsAre("settings.json"));
}

TEST_F(SettingsFile, ConcurrentWritesNeverMixTheirTexts) {
  constexpr int THREADS = 6;
  constexpr int WRITES = 40;  // each waits for the disk
  std::vector<Settings> variants;
  std::set<std::string> texts;
  for (int i = 0; i < THREADS; ++i) {
    Settings s = with_city();
    // Different lengths, so that an interleaved write would show.
    s.city->name = std::string(static_cast<std::size_t>(1 + i * 300), static_cast<char>('a' + i));
    variants.push_back(s);
    texts.insert(settings_to_pretty_json(s));
  }
  ASSERT_TRUE(write_settings(paths_, variants[0]).ok());
  std::atomic<int> writing{THREADS};
  std::vector<std::thread> writers;
  for (int i = 0; i < THREADS; ++i) {
    writers.emplace_back([&, i] {
      for (int n = 0; n < WRITES; ++n) {
        EXPECT_TRUE(write_settings(paths_, variants[static_cast<std::size_t>(i)]).ok());
      }
      --writing;
    });
  }
  // Every look at settings.json while they write finds one whole text.
  int torn = 0;
  while (writing > 0) {
    if (texts.count(read_bytes(file())) == 0) ++torn;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(texts.count(read_bytes(file())), 1U);
  EXPECT_THAT(names(), ElementsAre("settings.json"));
}

}  // namespace
}  // namespace peloryn
