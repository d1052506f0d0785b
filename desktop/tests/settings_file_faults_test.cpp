// settings.json meeting what a real folder can hold instead of a plain
// file: a pipe, a link to a device, links, files it could not read, a full
// disk. Each case reads settings.json as the start does and then saves, in
// a real temporary folder. POSIX only: the other systems have no such files.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_model/settings_file.h"
#include "temp_folder.h"
#include "write_failure.h"

namespace peloryn {

// Failures show the record as its compact JSON.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_to_json(settings); }

namespace {

namespace fs = std::filesystem;
using testing::read_text;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Settings saved_settings() {
  Settings s = normalize_settings(default_settings());
  s.city = City{"de/berlin", "Berlin", "", "DE", "Europe/Berlin"};
  s.lang = "de";
  return s;
}

const std::string OLD_TEXT = R"({"lang":"nl"})";
Settings old_settings() {
  Settings s = default_settings();
  s.lang = "nl";
  return s;
}

// The address space in use plus a margin: a read that grows without bound
// fails within it instead of taking the machine's memory.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
    getrlimit(RLIMIT_AS, &before_);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (512LL << 20));
    const rlimit cap{limit, before_.rlim_max};
    setrlimit(RLIMIT_AS, &cap);
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &before_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit before_{};
};

// A tmpfs of a few pages on `folder`, in a mount namespace of this process's
// own (as root, or as the owner of a new user namespace), filled to the
// last byte. Where no mount can be made, a write limit of the process
// (RLIMIT_FSIZE, SIGXFSZ ignored) fails writes as a full disk would, with
// EFBIG; `how` tells which of the two it is.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& folder, const std::string& content) : folder_(folder) {
    mounted_ = own_mount_namespace() &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    write_bytes(folder / "settings.json", content);
    if (mounted_) {
      std::ofstream filler(folder / "filler", std::ios::binary);
      const std::string block(4096, '\0');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    } else {
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &before_);
      const rlimit cap{64, before_.rlim_max};
      setrlimit(RLIMIT_FSIZE, &cap);
    }
  }
  ~FullDisk() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
    } else {
      setrlimit(RLIMIT_FSIZE, &before_);
    }
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  std::string how() const { return mounted_ ? "a full tmpfs" : "RLIMIT_FSIZE"; }
  std::vector<std::string> own_files() const {
    return mounted_ ? std::vector<std::string>{"filler", "settings.json"}
                    : std::vector<std::string>{"settings.json"};
  }

 private:
  static bool own_mount_namespace() {
    if (unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return true;
  }

  fs::path folder_;
  bool mounted_ = false;
  rlimit before_{};
};

// The folder of settings.json, and the start's read of it.
class SettingsFileFaults : public ::testing::Test {
 public:
  SettingsFileFaults() {
    paths_.config_dir = root_.path() / "config" / "com.peloryn.desktop";
    fs::create_directories(*paths_.config_dir);
  }

  fs::path folder() const { return *paths_.config_dir; }
  fs::path file() const { return folder() / "settings.json"; }

  // On a thread of its own: a read that waits for a pipe's writer is told
  // so and set free by one; one that runs out of memory is told so too.
  Settings read_as_the_start_does() {
    const AddressSpaceCap cap;
    std::packaged_task<Settings()> task([this] { return read_settings_file(paths_); });
    auto read = task.get_future();
    std::thread reader(std::move(task));
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the read waits";
      const int writer = open(file().c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
    }
    reader.join();
    try {
      return read.get();
    } catch (const std::exception& error) {  // the memory ran out
      ADD_FAILURE() << "the read threw " << error.what();
      return default_settings();
    }
  }

  testing::TempFolder root_;
  shell::AppPaths paths_;
};

struct Fault {
  const char* name;
  // Makes the fault; what it answers lives until the case's checks are done.
  std::function<std::shared_ptr<void>(SettingsFileFaults&)> make;
  std::function<void(const SettingsFileFaults&, const Settings& read, const Status& saved)> check;
};

TEST_F(SettingsFileFaults, EachGivesTheDefaultsOrTheFileAndASaveThatLosesNothing) {
  const std::string text = settings_to_pretty_json(saved_settings());
  const FullDisk* disk = nullptr;
  const std::vector<Fault> faults = {
      {"settings.json is a pipe",
       [](auto& t) {
         EXPECT_EQ(mkfifo(t.file().c_str(), 0600), 0);
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, default_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.file())));
         EXPECT_EQ(read_text(t.file()), text);
       }},
      {"settings.json links to an endless device",
       [](auto& t) {
         fs::create_symlink("/dev/zero", t.file());
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, default_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.file())));  // the link replaced
         EXPECT_EQ(read_text(t.file()), text);
         EXPECT_TRUE(fs::is_character_file("/dev/zero"));
       }},
      {"settings.json is a regular file past the size bound",
       [](auto& t) {
         write_bytes(t.file(), "{" + std::string(SETTINGS_FILE_LIMIT, ' ') + R"("lang":"nl"})");
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, default_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         std::error_code missing;
         EXPECT_EQ(fs::file_size(unreadable_settings_path(t.file()), missing),
                   SETTINGS_FILE_LIMIT + 13);
         EXPECT_EQ(read_text(t.file()), text);
       }},
      {"a stale settings.json.tmp links to a file elsewhere",
       [](auto& t) {
         write_bytes(t.file(), OLD_TEXT);
         write_bytes(t.folder().parent_path() / "elsewhere", "not settings");
         fs::create_symlink("../elsewhere", t.folder() / "settings.json.tmp");
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, old_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         EXPECT_EQ(read_text(t.folder().parent_path() / "elsewhere"), "not settings");
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.file())));
         EXPECT_EQ(read_text(t.file()), text);
         EXPECT_TRUE(fs::is_symlink(t.folder() / "settings.json.tmp"));
       }},
      {"settings.json links to a file of a dotfile folder",
       [](auto& t) {
         fs::create_directories(t.folder().parent_path() / "dotfiles");
         write_bytes(t.folder().parent_path() / "dotfiles" / "peloryn.json", OLD_TEXT);
         fs::create_symlink("../dotfiles/peloryn.json", t.file());
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, old_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         ASSERT_TRUE(fs::is_symlink(t.file()));
         EXPECT_EQ(fs::read_symlink(t.file()), "../dotfiles/peloryn.json");
         EXPECT_EQ(read_text(t.file()), text);
         EXPECT_THAT(names_in(t.folder()), ::testing::ElementsAre("settings.json"));
         EXPECT_THAT(names_in(t.folder().parent_path() / "dotfiles"),
                     ::testing::ElementsAre("peloryn.json"));
       }},
      {"a second settings.json that could not be read",
       [](auto& t) {
         write_bytes(t.file(), "first, not JSON");
         EXPECT_TRUE(write_settings(t.paths_, saved_settings()).ok());
         write_bytes(t.file(), "second, not JSON");
         return nullptr;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         EXPECT_EQ(read, default_settings());
         ASSERT_TRUE(saved.ok()) << saved.error();
         EXPECT_EQ(read_text(unreadable_settings_path(t.file())), "second, not JSON");
         EXPECT_EQ(read_text(unreadable_settings_path(t.file(), 1)), "first, not JSON");
         EXPECT_EQ(read_text(t.file()), text);
       }},
      {"a full disk",
       [&disk](auto& t) {
         auto made = std::make_shared<FullDisk>(t.folder(), OLD_TEXT);
         disk = made.get();
         return made;
       },
       [&](const auto& t, const Settings& read, const Status& saved) {
         SCOPED_TRACE(disk->how());
         EXPECT_EQ(read, old_settings());
         ASSERT_FALSE(saved.ok());
         EXPECT_THAT(saved.error(), testing::write_failure_of(t.file()));
         EXPECT_EQ(read_text(t.file()), OLD_TEXT);
         // The failed save took its temporary file with it.
         EXPECT_THAT(names_in(t.folder()), ::testing::ElementsAreArray(disk->own_files()));
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    const std::shared_ptr<void> made = fault.make(*this);
    const Settings read = read_as_the_start_does();
    fault.check(*this, read, write_settings(paths_, saved_settings()));
  }
}

}  // namespace
}  // namespace peloryn
