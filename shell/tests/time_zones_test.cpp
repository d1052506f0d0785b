// The zone database as the platform reads it. On POSIX systems, with TZDIR
// pointed at a folder of the test's own: a name is known when a zone file
// of that name lies inside, and a missing folder is no database. Windows
// has no such database and refuses no name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "peloryn/shell/platform.h"
#include "process_env.h"

namespace peloryn::shell {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

TEST(TimeZones, WindowsRefusesNoName) {
  for (const char* name : {"Asia/Karachi", "Mars/Olympus_Mons", ""}) {
    EXPECT_EQ(time_zone_known(name), std::nullopt) << name;
  }
}

#else

class TimeZones : public ::testing::Test {
 protected:
  TimeZones()
      : root_(fs::temp_directory_path() /
              ("peloryn-zones-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(database());
    testing::set_env("TZDIR", database().string());
  }
  ~TimeZones() override {
    testing::unset_env("TZDIR");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TimeZones(const TimeZones&) = delete;
  TimeZones& operator=(const TimeZones&) = delete;

  fs::path database() const { return root_ / "zoneinfo"; }
  void write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path root_;
};

TEST_F(TimeZones, ANameIsKnownWhenAZoneFileOfThatNameLiesInTheDatabase) {
  const std::string zone_file = std::string("TZif2") + std::string(40, '\0');
  write(database() / "Asia/Karachi", zone_file);
  write(database() / "Etc/GMT+5", zone_file);
  write(database() / "posix/Asia/Karachi", zone_file);
  write(database() / "zone.tab", "# the zones and their countries\n");
  write(root_ / "outside", zone_file);
  const std::pair<const char*, bool> cases[] = {
      {"Asia/Karachi", true},
      {"Etc/GMT+5", true},
      {"Mars/Olympus_Mons", false},
      {"", false},
      {"Asia", false},                // a folder
      {"zone.tab", false},            // no zone file
      {"posix/Asia/Karachi", false},  // a copy under other rules
      {"../outside", false},
      {"Asia/../Asia/Karachi", false},
      {"Asia//Karachi", false},
      {"/Asia/Karachi", false},
  };
  for (const auto& [name, known] : cases) {
    EXPECT_EQ(time_zone_known(name), std::optional(known)) << name;
  }

  testing::set_env("TZDIR", (root_ / "missing").string());
  EXPECT_EQ(time_zone_known("Asia/Karachi"), std::nullopt);
}

#endif

}  // namespace
}  // namespace peloryn::shell
