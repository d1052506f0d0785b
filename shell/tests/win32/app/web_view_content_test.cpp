// The program's windows with the engine's web views: the stand-in runtime,
// found through the browser-folder variable, plays the engine for a Win32
// application whose content host is the program's own.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "app/web_view_content.h"
#include "desktop/win32_app.h"
#include "peloryn/shell/backend_support.h"
#include "support/test_support.h"
#include "webview2/runtime_locator.h"
#include "webview2/text.h"
#include "webview2/web_engine.h"

namespace peloryn::shell::win32 {
namespace {

using wv2::testing::pump_until;
using wv2::testing::taken;

// The engine must receive exactly this text, since the first test compares its recorded browser
// arguments with it after converting them to UTF-8.
constexpr const char* ARGUMENTS = "--autoplay-policy=no-user-gesture-required";
// The origin the echo call is posted from; it is the same address the first test expects the view
// to navigate to for the widget's index.html.
constexpr const wchar_t* OWN_PAGE = L"https://app.peloryn.invalid/index.html";

// A hidden, undecorated, transparent window labelled "widget"; the label is what the permit check
// and the echo reply name, and for this window the test expects a background alpha of zero.
WindowDefinition widget() {
  WindowDefinition w;
  w.label = "widget";
  w.page = "index.html";
  w.title = "Peloryn";
  w.inner_size = {272, 96};
  w.decorations = false;
  w.transparent = true;
  w.visible = false;
  w.browser_arguments = ARGUMENTS;
  return w;
}

AppContext app_context() {
  AppContext context;
  context.identifier = "com.peloryn.desktop.views";
  context.product_name = "Peloryn";
  context.windows = {widget()};
  // Only the widget's drag operation is permitted; any other label or operation is refused.
  context.permits = [](std::string_view label, std::string_view operation) {
    return label == "widget" && operation == "window:start_dragging";
  };
  return context;
}

// Answers only "echo", resolving with the calling window's label and the call's arguments; any
// other name returns false so the call is declined.
Registrations echoing() {
  Registrations registrations;
  registrations.order = {std::string(registration::COMMANDS)};
  registrations.commands = [](App&, CommandCall& call) {
    if (call.name != "echo") return false;
    call.responder->resolve({{"label", call.window_label}, {"args", call.args}});
    return true;
  };
  return registrations;
}

// The stand-in put where the browser-folder variable points, and the
// profile folder named; automation keeps message boxes away.
class StandInRuntime {
 public:
  // Members initialise in declaration order, so folder_ exists before the runtime is installed
  // into its runtime subfolder and the variables point into it; they are destroyed in reverse,
  // before the folder member.
  StandInRuntime()
      : dll_(wv2::testing::install_stand_in(folder_.path() / L"runtime")),
        browser_(std::wstring(wv2::BROWSER_FOLDER_VARIABLE),
                 (folder_.path() / L"runtime").wstring()),
        profile_(std::wstring(wv2::USER_DATA_FOLDER_VARIABLE),
                 (folder_.path() / L"profile").wstring()),
        automation_(L"PELORYN_AUTOMATION", L"1") {}
  const std::filesystem::path& dll() const { return dll_; }
  std::filesystem::path profile() const { return folder_.path() / L"profile"; }

 private:
  wv2::testing::TempFolder folder_;
  std::filesystem::path dll_;
  wv2::testing::ScopedVariable browser_;
  wv2::testing::ScopedVariable profile_;
  wv2::testing::ScopedVariable automation_;
};

// Parses every message posted to the page, in posting order, as JSON; a message that is not JSON
// makes parse throw.
std::vector<nlohmann::json> posted(wv2::stand_in::StandInEngine& engine) {
  std::vector<nlohmann::json> all;
  for (int i = 0; i < engine.posted_count(); ++i) {
    all.push_back(nlohmann::json::parse(wv2::utf8(taken(engine.posted(i)))));
  }
  return all;
}

TEST(WebViewContent, TheWindowsViewComesFromTheOneEngineAndIsWiredToItsWindow) {
  const StandInRuntime runtime;
  const AppContext context = app_context();
  auto host = start_web_view_host(context);
  ASSERT_TRUE(host.ok()) << host.error();
  Win32App app(echoing(), context, std::move(host.value()));
  auto* engine = wv2::testing::stand_in_engine(runtime.dll());
  ASSERT_NE(engine, nullptr);
  // The environment appears only while messages are pumped; exactly one request must have been
  // made for the single host.
  ASSERT_TRUE(pump_until([&] { return engine->live_environments() > 0; }));
  EXPECT_EQ(engine->environments_requested(), 1);
  EXPECT_EQ(wv2::utf8(taken(engine->browser_arguments())), ARGUMENTS);
  EXPECT_EQ(std::filesystem::path(taken(engine->user_data_folder())), runtime.profile());

  auto window = app.create_window(widget());
  ASSERT_TRUE(window.ok()) << window.error();
  const HWND hwnd = app.web_window("widget")->hwnd();
  // Both the controller and a first navigation must appear before the parent, background and
  // address can be checked.
  ASSERT_TRUE(pump_until([&] {
    return engine->controllers_created() == 1 && !taken(engine->navigated_to()).empty();
  }));
  EXPECT_EQ(engine->controller_parent(), hwnd);
  EXPECT_EQ(engine->background_color().a, 0);
  EXPECT_EQ(wv2::utf8(taken(engine->navigated_to())), "https://app.peloryn.invalid/index.html");

  // The view follows the window's client area.
  ASSERT_TRUE(window.value()->set_inner_size({300, 120}));
  // GetClientRect gives left and top as zero, so right and bottom are the client width and height
  // the view's bounds must equal after the resize.
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT bounds = engine->controller_bounds();
  EXPECT_EQ(bounds.right - bounds.left, client.right);
  EXPECT_EQ(bounds.bottom - bounds.top, client.bottom);

  // The page's calls are the window's; the program's events reach its page.
  const nlohmann::json call{{"id", 1}, {"command", "echo"}};
  // The call is dumped twice: the inner dump makes its text, the outer one quotes that text as a
  // JSON string, which is what the page sends.
  engine->post_from_page(OWN_PAGE, wv2::wide(nlohmann::json(call.dump()).dump()).c_str());
  ASSERT_TRUE(pump_until([&] { return engine->posted_count() == 1; }));
  // The event is emitted only after the reply has arrived, so the reply is message 0 and the event
  // message 1.
  ASSERT_TRUE(app.emit("times-updated", {{"day", "2026-12-16"}}));
  ASSERT_TRUE(pump_until([&] { return engine->posted_count() == 2; }));
  const auto messages = posted(*engine);
  // The reply repeats the call's id, and args is an empty object because the call carried none.
  EXPECT_EQ(messages[0],
            (nlohmann::json{{"id", 1},
                            {"ok", true},
                            {"value", {{"label", "widget"}, {"args", nlohmann::json::object()}}}}));
  EXPECT_EQ(messages[1],
            (nlohmann::json{{"event", "times-updated"}, {"payload", {{"day", "2026-12-16"}}}}));
  ASSERT_TRUE(window.value()->close());
  EXPECT_TRUE(engine->controller_closed());
  engine->reset();
}

TEST(WebViewContent, AnEngineThatFailsToStartEndsTheProgramWithOne) {
  const StandInRuntime runtime;
  // Loaded here first, so that the failure is queued before the program
  // loads the same module.
  const HMODULE module = LoadLibraryW(runtime.dll().c_str());
  ASSERT_NE(module, nullptr);
  auto* engine = wv2::testing::stand_in_engine(runtime.dll());
  ASSERT_NE(engine, nullptr);
  engine->reset();
  // The failure is armed before the host is started, so the first environment request fails.
  engine->fail_next_environment(E_FAIL);
  const AppContext context = app_context();
  auto host = start_web_view_host(context);
  ASSERT_TRUE(host.ok()) << host.error();
  Win32App app(echoing(), context, std::move(host.value()));
  // A program that kept running is ended with another code after a
  // minute.
  std::promise<void> ended;
  // If run never returns, the guard exits the app with 99, which fails the expectation of 1
  // instead of blocking the test.
  std::thread guard([&app, done = ended.get_future()] {
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) app.exit(99);
  });
  const int code = app.run();
  // Waking the guard before join keeps a normal run from waiting out the minute.
  ended.set_value();
  guard.join();
  EXPECT_EQ(code, 1);
  engine->reset();
  // Balances the LoadLibraryW at the start of this test.
  FreeLibrary(module);
}

}  // namespace
}  // namespace peloryn::shell::win32
