// A controller's web view from the stand-in runtime, wired as a window's
// view is: the pages served from the assets with their policy, foreign
// pages and new windows refused, and the page bridge's messages answered
// through the shell's page capability.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/commands.h"
#include "peloryn/shell/headless.h"
#include "support/engine_fixture.h"
#include "support/test_support.h"
#include "webview2/com_apartment.h"
#include "webview2/com_object.h"
#include "webview2/navigation_guard.h"
#include "webview2/page_channel.h"
#include "webview2/page_origin.h"
#include "webview2/page_routes.h"
#include "webview2/text.h"
#include "webview2/web_engine.h"
#include "webview2/web_resources.h"

namespace peloryn::shell::win32::wv2 {
namespace {

using testing::taken;

// Checked verbatim against the Content-Security-Policy header of every answered response, 404s
// included.
const std::string POLICY =
    "default-src 'self'; script-src 'self' 'sha256-one' 'sha256-two' 'sha256-three' 'sha256-four' "
    "'sha256-five'; "
    "media-src 'self'";
// Three assets keyed by path. The wav entry has an empty type, and the server must answer it as
// application/octet-stream.
const std::map<std::string, Asset> ASSETS = {
    {"/index.html", {{'<', 'h', 't', 'm', 'l', '>'}, "text/html"}},
    {"/js/core.js", {{'e', 'x', 'p', 'o', 'r', 't', ';'}, "text/javascript"}},
    {"/sounds/chime.wav", {{'R', 'I', 'F', 'F', 0, 1, 2}, ""}},
};

// The assets callback answers a copy of the matching entry, or nothing. permits grants only the
// four listed operations, and only to the widget and setup labels, so any other label, such as
// intruder, is refused.
AppContext app_context() {
  AppContext context;
  context.identifier = "com.peloryn.desktop";
  context.content_security_policy = POLICY;
  context.assets = [](std::string_view path) -> std::optional<Asset> {
    const auto it = ASSETS.find(std::string(path));
    if (it == ASSETS.end()) return std::nullopt;
    return it->second;
  };
  context.permits = [](std::string_view label, std::string_view operation) {
    const bool granted_label = label == "widget" || label == "setup";
    return granted_label && (operation == "window:start_dragging" || operation == "window:close" ||
                             operation == "event:listen" || operation == "event:emit");
  };
  return context;
}

// Creates a controller straight from the environment, with a null parent window and no host, and
// keeps its view. Each test then wires one piece at a time onto view_.
class WiredViewTest : public testing::StandInEngineTest {
 protected:
  void SetUp() override {
    start_engine("--autoplay-policy=no-user-gesture-required");
    if (HasFatalFailure()) return;

    auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
          // Only a successful completion stores the controller. On failure, pump_until gives up
          // and the ASSERT ends SetUp.
          if (SUCCEEDED(result)) controller_ = controller;
          return S_OK;
        });
    ASSERT_EQ(environment_->CreateCoreWebView2Controller(nullptr, created.Get()), S_OK);
    ASSERT_TRUE(testing::pump_until([&] { return static_cast<bool>(controller_); }));
    ASSERT_EQ(controller_->get_CoreWebView2(&view_), S_OK);
  }

  // The view is released and the controller closed before the engine stops. Close runs only if
  // creation succeeded.
  void TearDown() override {
    view_.Reset();
    if (controller_) controller_->Close();
    controller_.Reset();
    stop_engine();
  }

  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  const AppContext context_ = app_context();
};

// Answers nothing when the response has no headers object or lacks the header. A missing header
// then compares unequal to any expected value.
std::optional<std::wstring> header(ICoreWebView2WebResourceResponse* response,
                                   const wchar_t* name) {
  ComPtr<ICoreWebView2HttpResponseHeaders> headers;
  if (FAILED(response->get_Headers(&headers))) return std::nullopt;
  LPWSTR value = nullptr;
  if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
  return taken(value);
}

// Reads in 256-byte pieces until a read fails or returns zero bytes. A response without a content
// stream yields an empty vector, which matches the expected body of a 404.
std::vector<std::uint8_t> content_of(ICoreWebView2WebResourceResponse* response) {
  ComPtr<IStream> stream;
  if (FAILED(response->get_Content(&stream)) || !stream) return {};
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[256];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    bytes.insert(bytes.end(), buffer, buffer + read);
  return bytes;
}

struct ResourceCase {
  const wchar_t* uri;
  int status;  // 0: not answered by the program
  const char* asset;
  const wchar_t* type;
};

TEST_F(WiredViewTest, ThePagesComeFromTheAssetsWithTheirTypeAndThePolicy) {
  ASSERT_TRUE(serve_assets(view_.Get(), environment_.Get(), context_).ok());
  // Every frame and worker, every kind of request.
  EXPECT_EQ(taken(stand_in_->resource_filters()), L"https://app.peloryn.invalid/* 0 4294967295\n");

  // The query and fragment are dropped before the lookup. The bare root finds no asset and is a
  // 404, not the index page. For another origin, request_resource must return S_FALSE with no
  // response.
  const ResourceCase cases[] = {
      {L"https://app.peloryn.invalid/index.html", 200, "/index.html", L"text/html"},
      {L"https://app.peloryn.invalid/js/core.js?v=2#x", 200, "/js/core.js", L"text/javascript"},
      {L"https://app.peloryn.invalid/sounds/chime.wav", 200, "/sounds/chime.wav",
       L"application/octet-stream"},
      {L"https://app.peloryn.invalid/missing", 404, nullptr, L"text/plain"},
      {L"https://app.peloryn.invalid/", 404, nullptr, L"text/plain"},
      {L"https://elsewhere.example/index.html", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.uri));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT asked = stand_in_->request_resource(c.uri, &response);
    // Status 0 marks a request the handler left unanswered.
    if (c.status == 0) {
      EXPECT_EQ(asked, S_FALSE);
      EXPECT_FALSE(response);
      continue;
    }
    ASSERT_EQ(asked, S_OK);
    ASSERT_TRUE(response);
    int status = 0;
    ASSERT_EQ(response->get_StatusCode(&status), S_OK);
    EXPECT_EQ(status, c.status);
    LPWSTR reason = nullptr;
    ASSERT_EQ(response->get_ReasonPhrase(&reason), S_OK);
    // Only 200 and 404 occur in these cases, so the expected reason is chosen from those two.
    EXPECT_EQ(taken(reason), c.status == 200 ? L"OK" : L"Not Found");
    EXPECT_EQ(header(response.Get(), L"Content-Type"), std::optional<std::wstring>(c.type));
    EXPECT_EQ(header(response.Get(), L"Content-Security-Policy"),
              std::optional<std::wstring>(wide(POLICY)));
    const std::vector<std::uint8_t> expected =
        c.asset ? ASSETS.at(c.asset).bytes : std::vector<std::uint8_t>{};
    EXPECT_EQ(content_of(response.Get()), expected);
  }
  // The engine hands the handler normalised addresses; the origin check
  // itself also takes them as written.
  const auto written = answer_resource("https://APP.peloryn.invalid:443/index.html", context_);
  // An upper-case host with the default port 443 still counts as the own origin and is served the
  // index page.
  EXPECT_EQ(written.status, 200);
  EXPECT_EQ(written.body, ASSETS.at("/index.html").bytes);
}

// The refused cases differ from the own origin by host, a longer host, user info, port, the http
// scheme, file and about:blank, so each part of the origin is checked, in frames as well.
// request_new_window must answer true for a foreign address and for the own address alike.
TEST_F(WiredViewTest, OnlyThePagesOriginIsShownAndNoWindowOpens) {
  ASSERT_TRUE(refuse_foreign_pages(view_.Get()).ok());
  struct Case {
    const wchar_t* uri;
    BOOL frame;
    BOOL allowed;
  };
  const Case cases[] = {
      {L"https://app.peloryn.invalid/index.html", FALSE, TRUE},
      {L"https://app.peloryn.invalid/setup.html#city", FALSE, TRUE},
      {L"https://app.peloryn.invalid/index.html", TRUE, TRUE},
      {L"https://example.com/", FALSE, FALSE},
      {L"https://app.peloryn.invalid.example.com/index.html", FALSE, FALSE},
      {L"https://user@app.peloryn.invalid/index.html", FALSE, FALSE},
      {L"https://app.peloryn.invalid:8443/index.html", FALSE, FALSE},
      {L"http://app.peloryn.invalid/index.html", FALSE, FALSE},
      {L"file:///C:/Users/u/evil.html", FALSE, FALSE},
      {L"about:blank", FALSE, FALSE},
      {L"https://example.com/frame.html", TRUE, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stand_in_->navigate_from_page(c.uri, c.frame), c.allowed)
        << utf8(c.uri) << (c.frame ? " (frame)" : "");
  }
  EXPECT_TRUE(stand_in_->request_new_window(L"https://example.com/"));
  EXPECT_TRUE(stand_in_->request_new_window(L"https://app.peloryn.invalid/index.html"));
}

// The page side of the bridge, played by the test: posts a call as the
// bridge script does (a JSON string) from a document.
void call_from(stand_in::StandInEngine& engine, const wchar_t* source, const nlohmann::json& call) {
  const nlohmann::json as_posted = call.dump();  // the message is the call's JSON text
  // Dumping again wraps the call's JSON text in a JSON string. For example, {"id":7} is posted as
  // "{\"id\":7}", the form the channel expects from the bridge.
  engine.post_from_page(source, wide(as_posted.dump()).c_str());
}

// Parses every message the program posted to the page, in posting order. parse throws if one is
// not JSON.
std::vector<nlohmann::json> posted(stand_in::StandInEngine& engine) {
  std::vector<nlohmann::json> all;
  for (int i = 0; i < engine.posted_count(); ++i)
    all.push_back(nlohmann::json::parse(utf8(taken(engine.posted(i)))));
  return all;
}

// connect builds a headless app whose only command handler answers echo with the window label and
// args. Drags are counted through actions_. A PageChannel routes calls through route_page_call and
// runs its work on the app's main-thread queue.
class BridgeTest : public WiredViewTest {
 protected:
  void connect(const std::string& label) {
    registrations_.order = {std::string(registration::COMMANDS)};
    registrations_.commands = [](App&, CommandCall& call) {
      // Returning false for any other name makes the router answer with command_not_found_error.
      if (call.name != "echo") return false;
      call.responder->resolve({{"label", call.window_label}, {"args", call.args}});
      return true;
    };
    app_ = std::make_unique<HeadlessApp>(registrations_, context_);
    actions_.start_dragging = [this] {
      ++drags_;
      return Status{};
    };
    channel_ = std::make_shared<PageChannel>(
        label,
        [this](ChannelCall call, ChannelAnswer answer) {
          route_page_call(*app_, registrations_, actions_, std::move(call), std::move(answer));
        },
        [this](std::function<void()> work) { (void)app_->post_to_main_thread(std::move(work)); },
        poster_for(view_.Get()));
    ASSERT_TRUE(connect_page_channel(view_.Get(), channel_).ok());
  }

  // Runs the shell's queue until `count` messages reached the page.
  bool answered(int count) {
    return app_->run_until([&] { return stand_in_->posted_count() >= count; },
                           std::chrono::seconds(10));
  }

  Registrations registrations_;
  std::unique_ptr<HeadlessApp> app_;
  PageWindowActions actions_;
  int drags_ = 0;
  std::shared_ptr<PageChannel> channel_;
};

constexpr const wchar_t* OWN_PAGE = L"https://app.peloryn.invalid/index.html";

// The script names the label it was made for and compares location.origin with the own origin.
TEST_F(BridgeTest, EveryDocumentGetsTheBridgeScriptOfItsWindow) {
  connect("widget");
  ASSERT_EQ(stand_in_->script_count(), 1);
  const std::string script = utf8(taken(stand_in_->script(0)));
  EXPECT_NE(script.find("__PELORYN__"), std::string::npos);
  EXPECT_NE(script.find("label: \"widget\""), std::string::npos);
  EXPECT_NE(script.find("location.origin !== \"https://app.peloryn.invalid\""), std::string::npos);
  EXPECT_NE(script.find("window.chrome.webview"), std::string::npos);
}

// An unknown command is answered with ok false and the router's not-found text, keeping the call's
// id. Answers arrive in call order, so index 0 holds id 1.
TEST_F(BridgeTest, ACommandIsAnsweredWithItsIdAndValue) {
  connect("widget");
  call_from(*stand_in_, OWN_PAGE, {{"id", 1}, {"command", "echo"}, {"args", {{"x", 1}}}});
  call_from(*stand_in_, OWN_PAGE,
            {{"id", 2}, {"command", "nope"}, {"args", nlohmann::json::object()}});
  ASSERT_TRUE(answered(2));
  const auto messages = posted(*stand_in_);
  EXPECT_EQ(messages[0],
            (nlohmann::json{
                {"id", 1}, {"ok", true}, {"value", {{"label", "widget"}, {"args", {{"x", 1}}}}}}));
  EXPECT_EQ(messages[1],
            (nlohmann::json{{"id", 2}, {"ok", false}, {"error", command_not_found_error("nope")}}));
}

// The widget label holds the grant, so start_dragging runs once and its empty Status is answered
// as a null value.
TEST_F(BridgeTest, AShellOperationNeedsTheLabelsGrant) {
  connect("widget");
  call_from(*stand_in_, OWN_PAGE, {{"id", 1}, {"command", "window:start_dragging"}});
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(drags_, 1);
  EXPECT_EQ(posted(*stand_in_)[0], (nlohmann::json{{"id", 1}, {"ok", true}, {"value", nullptr}}));
}

// intruder is not among the granted labels. The action never runs, and the error names both the
// operation and the label.
TEST_F(BridgeTest, AWindowWithoutTheGrantIsRefused) {
  connect("intruder");
  call_from(*stand_in_, OWN_PAGE, {{"id", 3}, {"command", "window:start_dragging"}});
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(drags_, 0);
  EXPECT_EQ(posted(*stand_in_)[0],
            (nlohmann::json{{"id", 3},
                            {"ok", false},
                            {"error", "window:start_dragging not allowed on window `intruder`"}}));
}

// The replaced handler would set echoed if any foreign call got through. run_until_idle after the
// first answer drains anything still queued, so exactly one message, id 9, is posted and exactly
// one drag happens.
TEST_F(BridgeTest, ADocumentOfAnotherOriginGetsNoAnswerAndCallsNothing) {
  connect("widget");
  bool echoed = false;
  registrations_.commands = [&](App&, CommandCall&) { return echoed = true; };
  const wchar_t* foreign[] = {L"https://example.com/", L"https://app.peloryn.invalid.example.com/x",
                              L"http://app.peloryn.invalid/index.html", L"about:blank"};
  for (const auto* source : foreign) {
    call_from(*stand_in_, source, {{"id", 1}, {"command", "window:start_dragging"}});
    call_from(*stand_in_, source, {{"id", 2}, {"command", "echo"}});
  }
  // A call of the own page afterwards is answered: nothing before it was.
  call_from(*stand_in_, OWN_PAGE, {{"id", 9}, {"command", "window:start_dragging"}});
  ASSERT_TRUE(answered(1));
  app_->run_until_idle();
  EXPECT_EQ(stand_in_->posted_count(), 1);
  EXPECT_EQ(posted(*stand_in_)[0]["id"], 9);
  EXPECT_EQ(drags_, 1);
}

// Calls that carry an id are answered as malformed. A call with no id, a message not sent as the
// bridge's JSON string, and a string that is not a call all get nothing, so only ids 7 and 8 come
// back.
TEST_F(BridgeTest, MalformedCallsAreAnsweredWhenTheyCanBeAndOtherwiseDropped) {
  connect("widget");
  call_from(*stand_in_, OWN_PAGE, {{"id", 7}});  // no command
  call_from(*stand_in_, OWN_PAGE,
            {{"id", 8}, {"command", "echo"}, {"args", 5}});  // args not an object
  call_from(*stand_in_, OWN_PAGE, {{"command", "echo"}});    // no id: nowhere to answer
  stand_in_->post_from_page(
      OWN_PAGE, L"{\"id\":4,\"command\":\"echo\"}");  // an object, not the bridge's text
  stand_in_->post_from_page(OWN_PAGE, L"\"not json\"");
  ASSERT_TRUE(answered(2));
  app_->run_until_idle();
  const auto messages = posted(*stand_in_);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            (nlohmann::json{{"id", 7}, {"ok", false}, {"error", "malformed page call"}}));
  EXPECT_EQ(messages[1],
            (nlohmann::json{{"id", 8}, {"ok", false}, {"error", "malformed page call"}}));
}

TEST_F(BridgeTest, AnEventReachesThePageAsAPostedMessage) {
  connect("widget");
  // emit posts at once without running the app's queue, since the count is checked right after.
  channel_->emit("prayer-times-updated", {{"day", "2026-12-16"}});
  ASSERT_EQ(stand_in_->posted_count(), 1);
  EXPECT_EQ(posted(*stand_in_)[0], (nlohmann::json{{"event", "prayer-times-updated"},
                                                   {"payload", {{"day", "2026-12-16"}}}}));
}

// The handler keeps the responder without answering. After the channel is gone, a later resolve
// must post nothing, even once the queue has run.
TEST_F(BridgeTest, AnAnswerAfterTheWindowIsGoneIsDropped) {
  connect("widget");
  std::shared_ptr<Responder> later;
  registrations_.commands = [&](App&, CommandCall& call) {
    later = call.responder;
    return true;
  };
  call_from(*stand_in_, OWN_PAGE, {{"id", 1}, {"command", "slow"}});
  ASSERT_TRUE(later);
  channel_.reset();  // the window closed
  later->resolve(nlohmann::json(1));
  app_->run_until_idle();
  EXPECT_EQ(stand_in_->posted_count(), 0);
}

}  // namespace
}  // namespace peloryn::shell::win32::wv2
