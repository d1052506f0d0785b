// A window's web view set up from the stand-in runtime: where the controller
// sits, how it looks, which engine extras stay off, the page it opens and
// the load it reports.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "support/engine_fixture.h"
#include "support/test_support.h"
#include "webview2/com_apartment.h"
#include "webview2/text.h"
#include "webview2/web_engine.h"
#include "webview2/web_view_host.h"

namespace peloryn::shell::win32::wv2 {
namespace {

using testing::taken;

enum Setting {
  script = 0,
  web_message = 1,
  status_bar = 3,
  dev_tools = 4,
  context_menus = 5,
  host_objects = 6,
  zoom = 7
};

// A plain top-level window whose client area is exactly width by height. AdjustWindowRect grows
// the rectangle by the caption and borders before the window is created, so client() returns
// {0,0,272,96} for a 272 by 96 window.
class TestWindow {
 public:
  TestWindow(int width, int height) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"PelorynWebViewHostTest";
    RegisterClassW(&window_class);
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowExW(0, L"PelorynWebViewHostTest", L"test", WS_OVERLAPPEDWINDOW, 10, 10,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() { DestroyWindow(window_); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND handle() const { return window_; }
  RECT client() const {
    RECT rect{};
    GetClientRect(window_, &rect);
    return rect;
  }

 private:
  HWND window_ = nullptr;
};

// The RECT comparisons below use ==, which the Windows headers do not define for RECT.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class WebViewHostTest : public testing::StandInEngineTest {
 protected:
  // If start_engine fails fatally, SetUp returns before context_ is filled, and the test body is
  // skipped.
  void SetUp() override {
    start_engine("");
    if (HasFatalFailure()) return;
    context_.content_security_policy = "default-src 'self'";
    // Every asset lookup misses. The tests therefore observe the host's settings and navigation,
    // not served content.
    context_.assets = [](std::string_view) { return std::optional<Asset>{}; };
  }

  // The host is released before the engine stops, so its controller goes before the environment it
  // came from.
  void TearDown() override {
    host_.reset();
    stop_engine();
  }

  // The channel answers every call with null and runs posted work inline. loads_ collects each
  // reported load's success flag, and failure_ holds a setup error. The pump ends when the host is
  // ready or the failure callback fired, and a failure then fails the test.
  void open(const TestWindow& window, WebViewOptions options) {
    auto host = WebViewHost::create(
        environment_.Get(), window.handle(), std::move(options), context_,
        [](ChannelCall, ChannelAnswer answer) { answer(nlohmann::json(nullptr)); },
        [](std::function<void()> work) { work(); },
        {[this](bool success) { loads_.push_back(success); },
         [this](const std::string& error) { failure_ = error; }});
    ASSERT_TRUE(host.ok()) << host.error();
    host_ = std::move(host.value());
    ASSERT_TRUE(testing::pump_until([&] { return host_->ready() || failure_.has_value(); }));
    ASSERT_FALSE(failure_.has_value()) << *failure_;
  }

  AppContext context_;
  std::shared_ptr<WebViewHost> host_;
  std::vector<bool> loads_;
  std::optional<std::string> failure_;
};

// Opened with the widget's options, true then false. The background must come back fully
// transparent and black, and every engine extra checked here must be off while script and web
// messages stay on.
TEST_F(WebViewHostTest, TheWidgetsViewFillsItsWindowClearAndWithoutTheEnginesExtras) {
  TestWindow window(272, 96);
  open(window, {"widget", "index.html", true, false});
  EXPECT_EQ(stand_in_->controller_parent(), window.handle());
  EXPECT_TRUE(stand_in_->controller_bounds() == window.client());
  EXPECT_EQ(stand_in_->controller_bounds().right, 272);
  const Color color = stand_in_->background_color();
  EXPECT_EQ(color.a, 0);
  EXPECT_EQ(color.r + color.g + color.b, 0);
  EXPECT_EQ(stand_in_->setting(script), TRUE);
  EXPECT_EQ(stand_in_->setting(web_message), TRUE);
  EXPECT_EQ(stand_in_->setting(host_objects), FALSE);
  EXPECT_EQ(stand_in_->setting(dev_tools), FALSE);
  EXPECT_EQ(stand_in_->setting(context_menus), FALSE);
  EXPECT_EQ(stand_in_->setting(status_bar), FALSE);
  EXPECT_EQ(stand_in_->setting(zoom), FALSE);
  // The page path is placed under the program's own origin, and the host adds exactly one script.
  EXPECT_EQ(taken(stand_in_->navigated_to()), L"https://app.peloryn.invalid/index.html");
  EXPECT_EQ(stand_in_->script_count(), 1);
  EXPECT_NE(taken(stand_in_->resource_filters()).find(L"https://app.peloryn.invalid/*"),
            std::wstring::npos);
}

// The window is resized to a 410 by 150 client area, and fit_to_window must then copy the new
// client rectangle. Comparing against 272 proves that the bounds changed and did not stay at the
// opening size.
TEST_F(WebViewHostTest, TheBoundsFollowTheWindow) {
  TestWindow window(272, 96);
  open(window, {"widget", "index.html", true, false});
  RECT frame{0, 0, 410, 150};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window.handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  host_->fit_to_window();
  EXPECT_TRUE(stand_in_->controller_bounds() == window.client());
  EXPECT_EQ(stand_in_->controller_bounds().right, window.client().right);
  EXPECT_NE(stand_in_->controller_bounds().right, 272);
}

// With the flags false then true, the dev tools and context menus stay on and the background
// colour is never set. The address keeps its #city fragment.
TEST_F(WebViewHostTest, UnderAutomationTheSettingsWindowKeepsTheToolsAndItsBackground) {
  TestWindow window(460, 720);
  open(window, {"setup", "setup.html#city", false, true});
  EXPECT_EQ(stand_in_->setting(dev_tools), TRUE);
  EXPECT_EQ(stand_in_->setting(context_menus), TRUE);
  EXPECT_EQ(stand_in_->background_color().a, 255);  // the engine's default, untouched
  EXPECT_EQ(taken(stand_in_->navigated_to()), L"https://app.peloryn.invalid/setup.html#city");
}

TEST_F(WebViewHostTest, ThePagesLoadIsReported) {
  TestWindow window(272, 96);
  open(window, {"widget", "index.html", true, false});
  EXPECT_TRUE(loads_.empty());
  stand_in_->complete_navigation(TRUE);
  stand_in_->complete_navigation(FALSE);
  EXPECT_EQ(loads_, (std::vector<bool>{true, false}));
}

// Autoplay is granted only to the own origin. Every other request here is denied, own-origin
// geolocation and notifications included.
TEST_F(WebViewHostTest, OnlyTheOwnPagesMayPlaySoundWithoutAGestureAndNothingElseIsGranted) {
  TestWindow window(272, 96);
  open(window, {"widget", "index.html", true, false});
  struct Case {
    const wchar_t* uri;
    PermissionKind kind;
    PermissionState state;
  };
  const Case cases[] = {
      {L"https://app.peloryn.invalid/index.html", PermissionKind::autoplay, PermissionState::allow},
      {L"https://example.com/", PermissionKind::autoplay, PermissionState::deny},
      {L"https://app.peloryn.invalid/index.html", PermissionKind::geolocation,
       PermissionState::deny},
      {L"https://app.peloryn.invalid/index.html", PermissionKind::notifications,
       PermissionState::deny},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stand_in_->request_permission(c.uri, c.kind), c.state)
        << utf8(c.uri) << " " << static_cast<int>(c.kind);
  }
}

TEST_F(WebViewHostTest, AWindowClosedBeforeTheEngineAnswersLeavesNoController) {
  TestWindow window(272, 96);
  auto host =
      WebViewHost::create(environment_.Get(), window.handle(),
                          {"widget", "index.html", true, false}, context_, nullptr, nullptr, {});
  ASSERT_TRUE(host.ok()) << host.error();
  host.value().reset();  // gone before the completion runs
  EXPECT_FALSE(stand_in_->controller_closed());
  // The late controller is closed as soon as it arrives, and its view was
  // never sent anywhere.
  EXPECT_TRUE(testing::pump_until([&] { return stand_in_->controller_closed() != FALSE; }));
  EXPECT_EQ(taken(stand_in_->navigated_to()), L"");
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
