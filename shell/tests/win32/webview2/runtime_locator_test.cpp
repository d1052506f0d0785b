// Finding the runtime as a real one is recorded in the registry of the test
// prefix, named by the environment, or placed beside the program.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "webview2/runtime_locator.h"
#include "webview2/text.h"

namespace peloryn::shell::win32::wv2 {
namespace {

using testing::RuntimeRecord;
using testing::TempFolder;

// Used as a preview channel. The cases expect the locator to report a record under it as the beta
// channel, and to take a stable record over it.
constexpr std::wstring_view BETA = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";

// machine and machine_64_bit_view both write under HKEY_LOCAL_MACHINE. Only subkey_for tells them
// apart.
enum class Where { machine, user, machine_64_bit_view };

struct Record {
  Where where;
  std::wstring_view channel;
  std::wstring folder;  // under the case's folder; "stale" folders hold no DLL
};

struct Case {
  const char* name;
  std::vector<Record> records;
  // A leading '@' instead names a folder under the case's folder, which is passed on as an
  // absolute path.
  std::optional<std::wstring> variable;  // relative values are taken from the program folder
  bool fixed_beside_program = false;
  // The folder (under the case's folder) whose DLL is expected, or none for
  // the missing-runtime error.
  std::optional<std::wstring> expected;
  RuntimeKind kind = RuntimeKind::installed;
  // Empty in the error cases, where it is not checked.
  std::string found_by;
};

// Rows are positional in Case's field order. Together they fix the priority: the variable, then
// the fixed folder beside the program, then stable machine, stable user, and last a preview
// channel.
const Case CASES[] = {
    {"machine record",
     {{Where::machine, STABLE_CHANNEL, L"m\\131.0.2903.146"}},
     {},
     false,
     L"m\\131.0.2903.146",
     RuntimeKind::installed,
     "machine record of the stable channel"},
    {"user record",
     {{Where::user, STABLE_CHANNEL, L"u\\130.0.2849.80"}},
     {},
     false,
     L"u\\130.0.2849.80",
     RuntimeKind::installed,
     "user record of the stable channel"},
    {"machine before user",
     {{Where::user, STABLE_CHANNEL, L"u\\1.0.0.1"},
      {Where::machine, STABLE_CHANNEL, L"m\\1.0.0.2"}},
     {},
     false,
     L"m\\1.0.0.2",
     RuntimeKind::installed,
     "machine record of the stable channel"},
    {"a stale machine record is passed over",
     {{Where::machine, STABLE_CHANNEL, L"stale\\9.9.9.9"},
      {Where::user, STABLE_CHANNEL, L"u\\1.0.0.1"}},
     {},
     false,
     L"u\\1.0.0.1",
     RuntimeKind::installed,
     "user record of the stable channel"},
    {"a preview channel when nothing else",
     {{Where::machine, BETA, L"beta\\2.0.0.0"}},
     {},
     false,
     L"beta\\2.0.0.0",
     RuntimeKind::installed,
     "machine record of the beta channel"},
    {"stable before preview, whatever the hive",
     {{Where::machine, BETA, L"beta\\2.0.0.0"}, {Where::user, STABLE_CHANNEL, L"u\\1.0.0.1"}},
     {},
     false,
     L"u\\1.0.0.1",
     RuntimeKind::installed,
     "user record of the stable channel"},
    {"the updater's 32-bit view only: a record in the 64-bit view is not the runtime's",
     {{Where::machine_64_bit_view, STABLE_CHANNEL, L"m64\\1.0.0.1"}},
     {},
     false,
     std::nullopt,
     RuntimeKind::installed,
     ""},
    {"fixed-version folder beside the program before the registry",
     {{Where::machine, STABLE_CHANNEL, L"m\\1.0.0.2"}},
     {},
     true,
     L"program\\WebView2Runtime",
     RuntimeKind::fixed_version,
     "fixed-version runtime folder"},
    {"the variable before everything",
     {{Where::machine, STABLE_CHANNEL, L"m\\1.0.0.2"}},
     L"@named",
     true,
     L"named",
     RuntimeKind::fixed_version,
     "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"},
    {"a relative variable is taken from the program's folder",
     {},
     L"runtime\\fixed",
     false,
     L"program\\runtime\\fixed",
     RuntimeKind::fixed_version,
     "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"},
    {"nothing at all", {}, {}, false, std::nullopt, RuntimeKind::installed, ""},
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::wstring subkey_for(const Record& record) {
  const std::wstring tail = L"Microsoft\\EdgeUpdate\\ClientState\\" + std::wstring(record.channel);
  // Where the 32-bit updater's machine record sits, spelled out in the
  // 64-bit view, so that a loader reading the wrong view misses it.
  if (record.where == Where::machine) return L"Software\\WOW6432Node\\" + tail;
  // For machine_64_bit_view this is the plain HKLM path in the 64-bit view, which the cases expect
  // the locator to ignore.
  return L"Software\\" + tail;
}

class RuntimeLocatorTest : public ::testing::TestWithParam<Case> {};

// Builds the case under a temporary folder in this order: the program folder, each record's
// runtime folder and registry entry, the optional fixed folder, and then the variable. It then
// checks either the error text or the DLL that was found.
TEST_P(RuntimeLocatorTest, FindsTheRuntimeTheEngineWouldUse) {
  const Case& c = GetParam();
  TempFolder folder;
  const auto program = folder.path() / L"program";
  std::filesystem::create_directories(program);

  // The RuntimeRecord objects live in this vector until the test returns, which is past the
  // locate_runtime call.
  std::vector<std::unique_ptr<RuntimeRecord>> records;
  for (const auto& record : c.records) {
    const auto runtime = folder.path() / record.folder;
    std::filesystem::create_directories(runtime);
    // rfind with position 0 is a prefix test. A record whose folder starts with "stale" points at
    // a folder with no DLL.
    if (record.folder.rfind(L"stale", 0) != 0) testing::install_stand_in(runtime);
    const HKEY root = record.where == Where::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    records.push_back(std::make_unique<RuntimeRecord>(root, subkey_for(record), KEY_WOW64_64KEY,
                                                      runtime.wstring()));
  }
  if (c.fixed_beside_program) testing::install_stand_in(program / FIXED_RUNTIME_FOLDER);

  // browser_folder starts empty, as if the variable were unset.
  RuntimeSearch search{program, std::nullopt};
  if (c.variable) {
    std::wstring value = *c.variable;
    if (value.front() == L'@') {
      const auto named = folder.path() / value.substr(1);
      testing::install_stand_in(named);
      value = named.wstring();
    } else {
      testing::install_stand_in(program / value);
    }
    search.browser_folder = value;
  }

  const auto found = locate_runtime(search);
  // ASSERT_FALSE ends the test if a runtime was found and prints that DLL. The error must name the
  // runtime, the download page and the fixed-folder path beside the program.
  if (!c.expected) {
    ASSERT_FALSE(found.ok()) << utf8(found.value().client_dll.wstring());
    EXPECT_NE(found.error().find("WebView2 Runtime"), std::string::npos) << found.error();
    EXPECT_NE(found.error().find(utf8(RUNTIME_DOWNLOAD_PAGE)), std::string::npos) << found.error();
    EXPECT_NE(found.error().find(utf8((program / FIXED_RUNTIME_FOLDER).wstring())),
              std::string::npos)
        << found.error();
    return;
  }
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found.value().client_dll, client_dll_in(folder.path() / *c.expected));
  EXPECT_EQ(found.value().kind, c.kind);
  EXPECT_EQ(found.value().found_by, c.found_by);
  // The version is checked only for installed runtimes. It is the last component of the expected
  // folder, so m\131.0.2903.146 gives 131.0.2903.146.
  if (c.kind == RuntimeKind::installed) {
    EXPECT_EQ(found.value().version, std::filesystem::path(*c.expected).filename().wstring());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeLocatorTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           // Any character that is not a letter or digit becomes '_', so "machine
                           // record" names the test machine_record.
                           std::string name;
                           for (const char* p = row.param.name; *p != '\0'; ++p) {
                             // The cast keeps isalnum's argument in the unsigned char range.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// A valid user record exists, yet a variable naming a folder without the DLL must still fail. The
// error must name the variable and the DLL path it looked for.
TEST(RuntimeLocator, AVariableNamingAnEmptyFolderIsAnErrorNotAFallback) {
  TempFolder folder;
  const auto installed = folder.path() / L"installed\\1.0.0.1";
  testing::install_stand_in(installed);
  RuntimeRecord record(
      HKEY_CURRENT_USER,
      L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::wstring(STABLE_CHANNEL),
      KEY_WOW64_64KEY, installed.wstring());
  const auto empty = folder.path() / L"empty";
  std::filesystem::create_directories(empty);

  // The case folder itself serves as the program folder, and the empty folder is given as the
  // variable's value.
  const auto found = locate_runtime({folder.path(), empty.wstring()});
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), std::string::npos)
      << found.error();
  EXPECT_NE(found.error().find(utf8(client_dll_in(empty).wstring())), std::string::npos)
      << found.error();
}

TEST(RuntimeLocator, TheClientDllPathFollowsTheProcessArchitecture) {
  EXPECT_EQ(process_architecture(), L"x64");  // these tests are built for x86-64
  // The path embeds the architecture string, so on x64 a folder maps to
  // EBWebView\x64\EmbeddedBrowserWebView.dll.
  EXPECT_EQ(client_dll_in(L"C:\\rt\\1.2.3.4"),
            std::filesystem::path(L"C:\\rt\\1.2.3.4\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
}

TEST(RuntimeLocator, ThisProcessSearchesFromItsOwnFolderAndReadsTheVariable) {
  {
    // The inner block ends this ScopedVariable before the second one is made.
    testing::ScopedVariable unset(std::wstring(BROWSER_FOLDER_VARIABLE), std::nullopt);
    const auto search = runtime_search_for_this_process();
    EXPECT_EQ(search.program_dir, testing::test_program_dir());
    EXPECT_FALSE(search.browser_folder.has_value());
  }
  testing::ScopedVariable set(std::wstring(BROWSER_FOLDER_VARIABLE), L"D:\\runtime");
  EXPECT_EQ(runtime_search_for_this_process().browser_folder,
            std::optional<std::wstring>(L"D:\\runtime"));
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
