// The hook that the web views fill: what a window asks of its content and
// when, and the page messages that come back through it.

#include <gtest/gtest.h>

#include "harness.h"

namespace peloryn::shell::win32::test {
namespace {

// What the contents of one application were asked, in order.
struct Journal {
  // Tests what a window asks of its web content, using a recording host. hosted_app makes a
  // separate application whose host gives each window a RecordingContent; every request is written
  // as a line into a shared Journal. The host also keeps each site's call channel, so a test can
  // play the page and send calls that come back through the application's commands. The last test
  // uses the same application to check that a thread waiting on the main thread gets an answer
  // when the application is destroyed.
  std::vector<std::string> lines;
  std::vector<wv2::ChannelHandler> sinks;  // one per content made
};

class RecordingContent final : public WebContent {
 public:
  RecordingContent(std::shared_ptr<Journal> journal, std::string label, HWND parent)
      : journal_(std::move(journal)), label_(std::move(label)), parent_(parent) {}
  // Records whether the parent window still exists when the content goes; "alive" means the
  // content was destroyed before its window.
  ~RecordingContent() override {
    journal_->lines.push_back(label_ + " destroyed, parent " +
                              (IsWindow(parent_) ? "alive" : "gone"));
  }
  void resize(int width, int height) override {
    journal_->lines.push_back(label_ + " resize " + std::to_string(width) + "x" +
                              std::to_string(height));
  }
  void moved() override { journal_->lines.push_back(label_ + " moved"); }
  // The payload is written as JSON text: "city" appears quoted and a null payload as null.
  void deliver_event(const std::string& event, const nlohmann::json& payload) override {
    journal_->lines.push_back(label_ + " event " + event + " " + payload.dump());
  }

 private:
  std::shared_ptr<Journal> journal_;
  std::string label_;
  HWND parent_;
};

class RecordingHost final : public WebContentHost {
 public:
  explicit RecordingHost(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  Result<std::unique_ptr<WebContent>> create(HWND parent, const WindowDefinition& definition,
                                             WebContentSite site) override {
    // A page named broken.html fails before anything is recorded, so the failed window leaves no
    // line and no channel.
    if (definition.page == "broken.html") return Error{"the engine refused"};
    journal_->lines.push_back(definition.label + " create " + definition.page + " in " +
                              site.app.context().identifier +
                              (IsWindow(parent) ? " with its window" : " without a window"));
    // The site's call channel is moved out and kept; sinks[i] belongs to the i-th content made.
    journal_->sinks.push_back(std::move(site.calls));
    return std::unique_ptr<WebContent>(
        std::make_unique<RecordingContent>(journal_, definition.label, parent));
  }

 private:
  std::shared_ptr<Journal> journal_;
};

struct Hosted {
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::unique_ptr<Win32App> app;
};

// An application of its own whose windows get recording contents; page
// calls of "echo" are answered with their arguments.
Hosted hosted_app() {
  Hosted hosted;
  Registrations registrations;
  // Names other than echo return false and are left to the application. echo answers with the
  // label of the calling window and the arguments unchanged.
  registrations.commands = [](App& app, CommandCall& call) {
    if (call.name != "echo") return false;
    EXPECT_TRUE(app.is_main_thread());
    call.responder->resolve({{"label", call.window_label}, {"args", call.args}});
    return true;
  };
  AppContext context;
  context.identifier = "com.peloryn.desktop.hosted";
  context.product_name = PRODUCT;
  // Every permission check is granted.
  context.permits = [](std::string_view, std::string_view) { return true; };
  hosted.app = std::make_unique<Win32App>(std::move(registrations), std::move(context),
                                          std::make_unique<RecordingHost>(hosted.journal));
  return hosted;
}

int physical_size(double logical, HWND hwnd) {
  // Scales a logical size by the window's DPI over 96 and rounds: 272 at 144 DPI gives 408.
  return static_cast<int>(std::lround(logical * GetDpiForWindow(hwnd) / 96.0));
}

TEST(WebContent, MadeForTheWindowResizedWithItAndGoneBeforeIt) {
  Hosted hosted = hosted_app();
  auto window = hosted.app->create_window(widget_definition());
  ASSERT_TRUE(window.ok());
  const HWND hwnd = hosted.app->web_window("widget")->hwnd();
  // The widget's content is first sized at 272 by 96 logical, when the window is made.
  const std::string first_size =
      std::to_string(physical_size(272, hwnd)) + "x" + std::to_string(physical_size(96, hwnd));
  ASSERT_TRUE(window.value()->set_inner_size({300, 120}));
  const std::string second_size =
      std::to_string(physical_size(300, hwnd)) + "x" + std::to_string(physical_size(120, hwnd));
  ASSERT_TRUE(window.value()->set_outer_position({40, 30}));
  // Closing records the content's destruction while its window still exists.
  ASSERT_TRUE(window.value()->close());
  EXPECT_EQ(hosted.journal->lines,
            (std::vector<std::string>{
                "widget create index.html in com.peloryn.desktop.hosted with its window",
                "widget resize " + first_size, "widget resize " + second_size, "widget moved",
                "widget destroyed, parent alive"}));
}

TEST(WebContent, EventsGoToEveryPageOrToOneLabel) {
  Hosted hosted = hosted_app();
  ASSERT_TRUE(hosted.app->create_window(widget_definition()).ok());
  ASSERT_TRUE(hosted.app->create_window(settings_definition()).ok());
  hosted.journal->lines.clear();
  // emit reaches every window in the order they were made; emit_to reaches only the labelled
  // window.
  ASSERT_TRUE(hosted.app->emit("times-updated", nlohmann::json::object()));
  ASSERT_TRUE(hosted.app->emit_to("setup", "focus-section", "city"));
  // An event name with spaces is refused and reaches no page.
  EXPECT_FALSE(hosted.app->emit("no spaces allowed", nullptr));
  // From another thread the event is carried to the main thread.
  std::thread([&] { (void)hosted.app->emit_to("widget", "toggle-expand", nullptr); }).join();
  pump_until([&] { return hosted.journal->lines.size() == 4; });
  EXPECT_EQ(hosted.journal->lines,
            (std::vector<std::string>{
                "widget event times-updated {}", "setup event times-updated {}",
                "setup event focus-section \"city\"", "widget event toggle-expand null"}));
}

TEST(WebContent, PageCallsReachTheCommandsAsTheWindowsAndTheirAnswersComeBack) {
  Hosted hosted = hosted_app();
  ASSERT_TRUE(hosted.app->create_window(settings_definition()).ok());
  ASSERT_EQ(hosted.journal->sinks.size(), 1u);
  std::vector<Result<nlohmann::json>> answers;
  const auto reply = [&answers](Result<nlohmann::json> answer) {
    answers.push_back(std::move(answer));
  };
  // The label a call claims is not who calls: the window is.
  hosted.journal->sinks[0]({"widget", "echo", {{"n", 1}}}, reply);
  hosted.journal->sinks[0]({"setup", "unknown_command", nlohmann::json::object()}, reply);
  hosted.journal->sinks[0]({"setup", "event:listen", {{"event", "focus-section"}}}, reply);
  hosted.journal->sinks[0]({"setup", "process:exit", nlohmann::json::object()}, reply);
  ASSERT_TRUE(pump_until([&] { return answers.size() == 4; }));
  ASSERT_TRUE(answers[0].ok()) << answers[0].error();
  // The answer carries the calling window's own label, setup, not the widget label the call
  // claimed.
  EXPECT_EQ(answers[0].value(), (nlohmann::json{{"label", "setup"}, {"args", {{"n", 1}}}}));
  ASSERT_FALSE(answers[1].ok());
  EXPECT_NE(answers[1].error().find("unknown_command"), std::string::npos);
  ASSERT_TRUE(answers[2].ok()) << answers[2].error();
  // Listening for an event resolves with null.
  EXPECT_EQ(answers[2].value(), nullptr);
  // A facility that the program did not register is no operation at all.
  ASSERT_FALSE(answers[3].ok());
  EXPECT_NE(answers[3].error().find("process:exit"), std::string::npos);
}

TEST(WebContent, ContentThatCannotBeMadeFailsTheWindow) {
  Hosted hosted = hosted_app();
  WindowDefinition broken = settings_definition();
  broken.page = "broken.html";
  const auto window = hosted.app->create_window(broken);
  ASSERT_FALSE(window.ok());
  EXPECT_NE(window.error().find("the engine refused"), std::string::npos);
  // No window is left under the label once its content fails.
  EXPECT_EQ(hosted.app->window("setup"), nullptr);
}

}  // namespace
}  // namespace peloryn::shell::win32::test

namespace peloryn::shell::win32::test {
namespace {

TEST(Application, ThreadsWaitingForTheMainThreadAreAnsweredWhenItEnds) {
  Hosted hosted = hosted_app();
  auto window = hosted.app->create_window(widget_definition()).value();
  const HWND hwnd = hosted.app->web_window("widget")->hwnd();
  std::atomic<bool> started{false};
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The worker holds its own copy of the window and of answered. started tells the main thread
  // that the loop is about to run.
  std::thread worker([window, &started, answered] {
    started = true;
    // Until the application is gone: each call waits for the main thread.
    while (window->outer_position().ok()) {
    }
    *answered = true;
  });
  while (!started) std::this_thread::yield();
  hosted.app.reset();  // the main thread ends the application without pumping
  // Waits at most ten seconds, checking every 10 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!*answered && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(*answered);
  worker.join();
  // The window went with the application; the caller's handle still
  // answers, with an error.
  EXPECT_FALSE(IsWindow(hwnd));
  // The handle outlives the application, but its calls fail.
  EXPECT_FALSE(window->show().ok());
}

}  // namespace
}  // namespace peloryn::shell::win32::test
