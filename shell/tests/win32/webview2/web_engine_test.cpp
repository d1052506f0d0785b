// Starting the engine from the stand-in runtime registered where a real one
// would be: what the runtime is given, and what the program answers when
// there is no runtime or the runtime refuses.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "support/test_support.h"
#include "webview2/com_apartment.h"
#include "webview2/environment_variable.h"
#include "webview2/startup_failure.h"
#include "webview2/text.h"
#include "webview2/web_engine.h"

namespace peloryn::shell::win32::wv2 {
namespace {

using testing::RuntimeRecord;
using testing::taken;
using testing::TempFolder;

// The program's own browser arguments, as its configuration sets them for
// both windows.
constexpr const char* BROWSER_ARGUMENTS =
    "--autoplay-policy=no-user-gesture-required "
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// Filled in by the callback that start() passes. answered turns true on any answer; then error is
// set when the Result failed, and environment is set when it held a value.
struct Outcome {
  bool answered = false;
  std::optional<std::string> error;
  ComPtr<ICoreWebView2Environment> environment;
};

// Each test gets a fresh temporary folder and a single-threaded COM apartment. A runtime record is
// written only when a test calls register_for_user, so a test that skips it finds no registered
// runtime. Members are destroyed in reverse order: the apartment is left first, then the registry
// key is deleted, and the folder is removed last.
class WebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto apartment = ComApartment::enter();
    // An ASSERT failure in SetUp ends the test before its body runs, and apartment_ then stays
    // empty.
    ASSERT_TRUE(apartment.ok()) << apartment.error();
    apartment_.emplace(std::move(apartment.value()));
  }

  // The stand-in as the user's own installed runtime.
  std::filesystem::path register_for_user() {
    // The runtime sits in a folder named by a version. The first test expects location().version
    // to be exactly this last path component.
    const auto runtime = folder_.path() / L"EdgeWebView\\Application\\131.0.2903.146";
    const auto dll = testing::install_stand_in(runtime);
    // The record goes under the current user, in the 32-bit registry view, at the stable channel's
    // ClientState key, with EBWebView pointing at runtime. emplace keeps it until the fixture is
    // destroyed.
    record_.emplace(
        HKEY_CURRENT_USER,
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::wstring(STABLE_CHANNEL),
        KEY_WOW64_32KEY, runtime.wstring());
    return dll;
  }

  // Rebuilt on every call from folder_. Because of this, request().user_data in the checks names
  // the same folder the engine was given.
  EngineRequest request() const {
    return {"com.peloryn.desktop",
            BROWSER_ARGUMENTS,
            {folder_.path() / L"program", std::nullopt},
            folder_.path() / L"local\\com.peloryn.desktop\\WebView2"};
  }

  // Returns the start's immediate Result. The callback only writes into outcome, which it captures
  // by reference. So outcome must outlive the message loop run that delivers the answer.
  Result<std::unique_ptr<WebEngine>> start(Outcome& outcome, const EngineRequest& asked) {
    return WebEngine::start(asked, [&outcome](Result<ComPtr<ICoreWebView2Environment>> result) {
      outcome.answered = true;
      if (result) {
        outcome.environment = std::move(result.value());
      } else {
        outcome.error = result.error();
      }
    });
  }

  TempFolder folder_;
  std::optional<RuntimeRecord> record_;
  std::optional<ComApartment> apartment_;
};

TEST_F(WebEngineTest, TheRuntimeGetsTheProgramsArgumentsVersionAndProfileFolder) {
  const auto dll = register_for_user();
  Outcome outcome;
  auto engine = start(outcome, request());
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine.value()->location().client_dll, dll);
  EXPECT_EQ(engine.value()->location().version, L"131.0.2903.146");

  auto* stand_in = testing::stand_in_engine(dll);
  ASSERT_NE(stand_in, nullptr);
  EXPECT_FALSE(outcome.answered);  // the answer comes from the message loop
  ASSERT_TRUE(testing::pump_until([&] { return outcome.answered; }));
  ASSERT_FALSE(outcome.error) << *outcome.error;
  ASSERT_TRUE(outcome.environment);

  EXPECT_EQ(stand_in->environments_requested(), 1);
  EXPECT_TRUE(stand_in->check_running_instance());
  EXPECT_EQ(stand_in->runtime_type(), 0);  // installed
  EXPECT_EQ(taken(stand_in->browser_arguments()), wide(BROWSER_ARGUMENTS));
  // The target version comes from the program and differs from the 131 version that names the
  // installed folder, so it does not come from that folder's name.
  EXPECT_EQ(taken(stand_in->target_version()), L"143.0.3650.58");
  EXPECT_EQ(taken(stand_in->user_data_folder()), request().user_data.wstring());
  // A successful start leaves the profile folder existing. The no-runtime test checks that it is
  // absent when start fails early.
  EXPECT_TRUE(std::filesystem::is_directory(request().user_data));

  // The environment is the runtime's: its version string comes from there.
  LPWSTR version = nullptr;
  ASSERT_EQ(outcome.environment->get_BrowserVersionString(&version), S_OK);
  EXPECT_EQ(taken(version), L"0.0.0.0 stand-in");
  // AddRef returns the new count. A count of 2 means outcome.environment held the only reference,
  // so the program kept none of its own.
  const ULONG refs = outcome.environment->AddRef();
  outcome.environment->Release();
  EXPECT_EQ(refs, 2u);
  outcome.environment.Reset();
  EXPECT_EQ(stand_in->live_environments(), 0);
  stand_in->reset();
}

TEST_F(WebEngineTest, AFixedVersionRuntimeIsToldItIsOne) {
  const auto program = folder_.path() / L"program";
  const auto dll = testing::install_stand_in(program / FIXED_RUNTIME_FOLDER);
  Outcome outcome;
  auto engine = start(outcome, request());
  ASSERT_TRUE(engine.ok()) << engine.error();
  ASSERT_TRUE(testing::pump_until([&] { return outcome.answered; }));
  auto* stand_in = testing::stand_in_engine(dll);
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->runtime_type(), 1);
  outcome.environment.Reset();
  stand_in->reset();
}

// at_once chooses refuse_next_environment, so start itself fails and never calls back. Otherwise
// it chooses fail_next_environment, so start succeeds and the callback carries the error. words
// must appear somewhere in the resulting message.
struct FailureCase {
  const char* name;
  bool at_once;  // the entry point refuses, or the completion reports it
  HRESULT result;
  const char* words;
};

const FailureCase FAILURES[] = {
    {"profile in use with other options", true, HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
     "same web view profile"},
    {"runtime removed", true, HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), "has been removed"},
    {"profile folder not writable", false, E_ACCESSDENIED, "cannot be created"},
    {"runtime did not start", false, E_FAIL, "failed to start (0x80004005)"},
};

TEST_F(WebEngineTest, ARuntimeThatRefusesIsAnsweredInWords) {
  const auto dll = register_for_user();
  for (const auto& c : FAILURES) {
    SCOPED_TRACE(c.name);
    // The stand-in is loaded by the first start; keep it loaded meanwhile.
    Outcome first;
    auto keep = start(first, request());
    ASSERT_TRUE(keep.ok()) << keep.error();
    ASSERT_TRUE(testing::pump_until([&] { return first.answered; }));
    auto* stand_in = testing::stand_in_engine(dll);
    ASSERT_NE(stand_in, nullptr);
    if (c.at_once) {
      stand_in->refuse_next_environment(c.result);
    } else {
      stand_in->fail_next_environment(c.result);
    }
    Outcome outcome;
    auto engine = start(outcome, request());
    if (c.at_once) {
      ASSERT_FALSE(engine.ok());
      EXPECT_NE(engine.error().find(c.words), std::string::npos) << engine.error();
      // A start that fails at once must never also call back.
      EXPECT_FALSE(outcome.answered);
    } else {
      ASSERT_TRUE(engine.ok()) << engine.error();
      ASSERT_TRUE(testing::pump_until([&] { return outcome.answered; }));
      ASSERT_TRUE(outcome.error.has_value());
      EXPECT_NE(outcome.error->find(c.words), std::string::npos) << *outcome.error;
      EXPECT_FALSE(outcome.environment);
    }
    first.environment.Reset();
    stand_in->reset();
  }
}

// No record is written and no fixed runtime is installed, so discovery finds nothing. The
// five-second bound checks that start does not wait on anything before failing. The message must
// name the runtime and where to get it, and the profile folder must not be created.
TEST_F(WebEngineTest, WithoutAnyRuntimeTheStartEndsAtOnceWithTheReason) {
  Outcome outcome;
  const auto started = std::chrono::steady_clock::now();
  auto engine = start(outcome, request());
  ASSERT_FALSE(engine.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(engine.error().find("WebView2 Runtime"), std::string::npos) << engine.error();
  EXPECT_NE(engine.error().find("https://developer.microsoft.com/microsoft-edge/webview2/"),
            std::string::npos);
  EXPECT_FALSE(outcome.answered);
  EXPECT_FALSE(std::filesystem::exists(request().user_data));
}

// user_data_folder_under only appends the identifier and WebView2 to the given folder.
// user_data_folder_for is expected to build on LOCALAPPDATA while USER_DATA_FOLDER_VARIABLE is
// unset. ScopedVariable guarantees it is unset here and restores it at the end.
TEST(UserDataFolder, SitsUnderTheUsersLocalFolderOfTheIdentifier) {
  EXPECT_EQ(user_data_folder_under(L"C:\\Users\\u\\AppData\\Local", "com.peloryn.desktop"),
            std::filesystem::path(L"C:\\Users\\u\\AppData\\Local\\com.peloryn.desktop\\WebView2"));

  testing::ScopedVariable unset(std::wstring(USER_DATA_FOLDER_VARIABLE), std::nullopt);
  const auto local = environment_value(L"LOCALAPPDATA");
  ASSERT_TRUE(local.has_value());
  const auto folder = user_data_folder_for("com.peloryn.desktop");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder.value(), user_data_folder_under(*local, "com.peloryn.desktop"));
}

// When the variable is set, its value is the folder as is, with neither the identifier nor
// WebView2 appended.
TEST(UserDataFolder, TheEnginesVariableReplacesIt) {
  testing::ScopedVariable set(std::wstring(USER_DATA_FOLDER_VARIABLE), L"D:\\profiles\\peloryn");
  const auto folder = user_data_folder_for("com.peloryn.desktop");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder.value(), std::filesystem::path(L"D:\\profiles\\peloryn"));
}

// Runs on a new thread so the main test thread's apartment is untouched. First, a fresh thread
// must end up in a single-threaded apartment. Then, after the thread joins the multithreaded
// apartment, enter must fail with a message that says single-threaded.
TEST(ComApartmentTest, TheMainThreadBecomesSingleThreadedOrSaysWhyNot) {
  std::optional<bool> fresh_ok;
  std::optional<std::string> after_mta;
  std::thread([&] {
    {
      auto entered = ComApartment::enter();
      fresh_ok = entered.ok();
      APTTYPE type{};
      APTTYPEQUALIFIER qualifier{};
      // fresh_ok first records only whether enter succeeded. It is then narrowed to whether COM
      // reports an STA or the main STA.
      if (entered.ok() && SUCCEEDED(CoGetApartmentType(&type, &qualifier)))
        fresh_ok = type == APTTYPE_MAINSTA || type == APTTYPE_STA;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto entered = ComApartment::enter();
    if (!entered.ok()) after_mta = entered.error();
    CoUninitialize();
  }).join();
  EXPECT_EQ(fresh_ok, std::optional<bool>(true));
  ASSERT_TRUE(after_mta.has_value());
  EXPECT_NE(after_mta->find("single-threaded"), std::string::npos) << *after_mta;
}

struct BoxCase {
  std::optional<std::wstring> automation;
  bool box;
};

// An empty value passed to _wputenv_s removes the variable from the C runtime's environment, so
// the first case is the unset one and the only one that shows boxes. Any non-empty value, such as
// 1 or yes, turns the boxes off.
TEST(StartupFailure, MessageBoxesAreOnlyForPeople) {
  const BoxCase cases[] = {{std::nullopt, true}, {L"1", false}, {L"yes", false}};
  for (const auto& c : cases) {
    // The C runtime's environment is what the program reads.
    _wputenv_s(L"PELORYN_AUTOMATION", c.automation ? c.automation->c_str() : L"");
    EXPECT_EQ(shows_message_boxes(), c.box) << (c.automation ? utf8(*c.automation) : "unset");
  }
  _wputenv_s(L"PELORYN_AUTOMATION", L"1");
  // Under automation the report returns at once instead of waiting for a click.
  report_startup_failure("Peloryn", "the reason");
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
