#include "app/web_view_content.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webview2/com_apartment.h"
#include "webview2/startup_failure.h"
#include "webview2/web_engine.h"
#include "webview2/web_view_host.h"

namespace peloryn::shell::win32 {

namespace {

using wv2::ComPtr;
using wv2::ICoreWebView2Environment;

// One window's view: made once the engine's environment is there, which
// may be after the window asked for it.
class ViewSlot {
 public:
  ViewSlot(HWND parent, wv2::WebViewOptions options, WebContentSite site)
      : parent_(parent),
        options_(std::move(options)),
        app_(site.app),
        calls_(std::move(site.calls)) {}

  // The view in the environment; an error when it cannot be made.
  Status attach(ICoreWebView2Environment* environment,
                std::function<void(const std::string&)> failed) {
    App& app = app_;
    wv2::WebViewEvents events;
    // The controller is sized when it is made; a page whose first load is
    // done fits the client area as it is then, for the widget's first fit
    // may have resized the window before the view existed.
    events.page_loaded = [this](bool success) {
      if (success && host_) host_->fit_to_window();
    };
    events.failed = std::move(failed);
    auto host = wv2::WebViewHost::create(
        environment, parent_, options_, app.context(), calls_,
        [&app](std::function<void()> work) { (void)app.post_to_main_thread(std::move(work)); },
        std::move(events));
    if (!host) return Error{host.error()};
    host_ = std::move(host.value());
    return {};
  }

  void fit() {
    if (host_) host_->fit_to_window();
  }
  void moved() {
    if (host_) host_->window_moved();
  }
  void emit(const std::string& event, const nlohmann::json& payload) {
    if (host_) host_->emit(event, payload);
  }

 private:
  HWND parent_;
  wv2::WebViewOptions options_;
  App& app_;
  wv2::ChannelHandler calls_;
  std::shared_ptr<wv2::WebViewHost> host_;
};

class WebViewContent final : public WebContent {
 public:
  explicit WebViewContent(std::shared_ptr<ViewSlot> slot) : slot_(std::move(slot)) {}
  void resize(int, int) override { slot_->fit(); }
  void moved() override { slot_->moved(); }
  void deliver_event(const std::string& event, const nlohmann::json& payload) override {
    slot_->emit(event, payload);
  }

 private:
  std::shared_ptr<ViewSlot> slot_;
};

// The process's engine and the windows that wait for its environment.
class Engine : public std::enable_shared_from_this<Engine> {
 public:
  explicit Engine(wv2::ComApartment apartment) : apartment_(std::move(apartment)) {}

  Status start(const std::string& identifier, const std::string& browser_arguments) {
    auto request = wv2::engine_request_for_this_process(identifier, browser_arguments);
    if (!request) return Error{request.error()};
    std::weak_ptr<Engine> weak = weak_from_this();
    auto engine = wv2::WebEngine::start(request.value(),
                                        [weak](Result<ComPtr<ICoreWebView2Environment>> made) {
                                          if (const auto self = weak.lock())
                                            self->ready(std::move(made));
                                        });
    if (!engine) return Error{engine.error()};
    engine_ = std::move(engine.value());
    return {};
  }
  bool started() const { return static_cast<bool>(engine_); }

  // A window's view: now when the environment is there, else once it is.
  void add(App& app, const std::shared_ptr<ViewSlot>& slot) {
    app_ = &app;
    if (failure_) return fail();
    if (environment_) return attach(*slot);
    waiting_.push_back(slot);
  }

 private:
  void ready(Result<ComPtr<ICoreWebView2Environment>> made) {
    if (!made) {
      failure_ = made.error();
      if (app_ != nullptr) fail();
      return;
    }
    environment_ = std::move(made.value());
    for (const auto& waiting : std::exchange(waiting_, {})) {
      if (const auto slot = waiting.lock()) attach(*slot);
    }
  }

  void attach(ViewSlot& slot) {
    std::weak_ptr<Engine> weak = weak_from_this();
    const auto failed = [weak](const std::string& message) {
      if (const auto self = weak.lock()) {
        self->failure_ = message;
        self->fail();
      }
    };
    if (Status attached = slot.attach(environment_.Get(), failed); !attached)
      failed(attached.error());
  }

  // Without its web views the program cannot be used: the user is told why
  // and the program ends.
  void fail() {
    if (reported_ || app_ == nullptr) return;
    reported_ = true;
    wv2::report_startup_failure(STARTUP_FAILURE_TITLE, *failure_);
    app_->exit(EXIT_CODE);
  }

  static constexpr int EXIT_CODE = 1;
  wv2::ComApartment apartment_;
  std::unique_ptr<wv2::WebEngine> engine_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::vector<std::weak_ptr<ViewSlot>> waiting_;
  std::optional<std::string> failure_;
  App* app_ = nullptr;
  bool reported_ = false;
};

class WebViewContentHost final : public WebContentHost {
 public:
  WebViewContentHost(std::shared_ptr<Engine> engine, std::string identifier)
      : engine_(std::move(engine)), identifier_(std::move(identifier)) {}

  Result<std::unique_ptr<WebContent>> create(HWND parent, const WindowDefinition& definition,
                                             WebContentSite site) override {
    // Without windows in the configuration, the first window's arguments
    // start the engine.
    if (!engine_->started()) {
      if (Status started = engine_->start(identifier_, definition.browser_arguments); !started) {
        return Error{started.error()};
      }
    }
    wv2::WebViewOptions options;
    options.label = definition.label;
    options.page = definition.page;
    options.transparent = definition.transparent;
    options.automation = !wv2::shows_message_boxes();
    App& app = site.app;
    auto slot = std::make_shared<ViewSlot>(parent, std::move(options), std::move(site));
    engine_->add(app, slot);
    return std::unique_ptr<WebContent>(std::make_unique<WebViewContent>(std::move(slot)));
  }

 private:
  std::shared_ptr<Engine> engine_;
  std::string identifier_;
};

}  // namespace

Result<std::unique_ptr<WebContentHost>> start_web_view_host(const AppContext& context) {
  // The engine's objects live in the main thread's apartment, which the
  // application enters too.
  auto apartment = wv2::ComApartment::enter();
  if (!apartment) return Error{apartment.error()};
  auto engine = std::make_shared<Engine>(std::move(apartment.value()));
  // Both windows share the process's browser arguments.
  if (!context.windows.empty()) {
    if (Status started =
            engine->start(context.identifier, context.windows.front().browser_arguments);
        !started) {
      return Error{started.error()};
    }
  }
  return std::unique_ptr<WebContentHost>(
      std::make_unique<WebViewContentHost>(std::move(engine), context.identifier));
}

}  // namespace peloryn::shell::win32
