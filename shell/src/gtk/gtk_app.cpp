/*
 * Implements the App interface over GTK and WebKitGTK. The constructor makes an ephemeral web
 * context that serves the asset scheme, turns on automation if it is requested, and sets up a
 * four-worker task pool, the tray and the notification, autostart, opener and quiet-state
 * services. Window creation runs on the main thread through main_.call, and script delivery runs
 * there through run_on_main_thread, while web_window looks windows up from any thread. run() posts
 * start() and enters gtk_main unless exit() came first; start() runs start_app only once. exit()
 * records the code and posts a quit for the loop.
 */
#include "gtk_app.h"

#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>

#include "asset_scheme.h"
#include "autostart.h"
#include "bridge_script.h"
#include "notifications.h"
#include "opener.h"
#include "peloryn/json_reader.h"
#include "peloryn/shell/backend_support.h"
#include "process.h"
#include "quiet_state.h"

namespace peloryn::shell::gtk {

namespace {

constexpr std::size_t TASK_WORKERS = 4;

// Tray pictures go under the per-user runtime folder, in one subfolder per identifier.
std::filesystem::path tray_picture_dir(const std::string& identifier) {
  return std::filesystem::path(g_get_user_runtime_dir()) / identifier;
}

std::optional<std::filesystem::path> autostart_entry(const AppPaths& paths,
                                                     const std::string& identifier) {
  if (!paths.config_dir) return std::nullopt;
  // The autostart folder is a sibling of the program's configuration folder: a config_dir of
  // /home/u/.config/app gives /home/u/.config/autostart/<identifier>.desktop.
  return paths.config_dir->parent_path() / "autostart" / (identifier + ".desktop");
}

// WebDriver sessions only when a test asks for them.
bool automation_requested() {
  const char* value = std::getenv("PELORYN_AUTOMATION");
  // Only the exact value "1" turns automation on; "true" or "yes" do not.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

GtkApp::GtkApp(Registrations registrations, AppContext context)
    : registrations_(std::move(registrations)),
      context_(std::move(context)),
      paths_(xdg_app_paths(context_.identifier)),
      automation_(automation_requested()),
      // Nothing of the pages is kept on disk.
      web_context_(webkit_web_context_new_ephemeral()),
      pool_(TASK_WORKERS, std::make_shared<SteadyTimerClock>()),
      tray_(*this, main_, tray_picture_dir(context_.identifier)) {
  register_asset_scheme(web_context_, context_);
  if (automation_) setup_automation();

  // The login command is this executable followed by the registered extra arguments.
  std::vector<std::string> command{own_executable().string()};
  command.insert(command.end(), registrations_.autostart_args.begin(),
                 registrations_.autostart_args.end());
  notifications_ = std::make_unique<DesktopNotifications>(context_.product_name);
  autostart_ = std::make_unique<XdgAutostart>(autostart_entry(paths_, context_.identifier),
                                              context_.product_name, std::move(command));
  opener_ = std::make_unique<DefaultOpener>();
  system_state_ = std::make_unique<DesktopQuietState>(main_);
}

GtkApp::~GtkApp() {
  // Without this, windows_ would only be destroyed after the body, when the web context reference
  // has already been dropped.
  std::vector<std::shared_ptr<WebWindow>> windows = windows_.take_all();
  windows.clear();
  g_object_unref(web_context_);
}

void GtkApp::setup_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(
      web_context_, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
        // A driver's session takes the program's own first window.
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                           auto& owner = *static_cast<GtkApp*>(app);
                           // No window yet means no view for the session.
                           const auto first = owner.windows_.first();
                           return first ? first->web_view() : nullptr;
                         }),
                         self);
      }),
      this);
}

std::shared_ptr<WebWindow> GtkApp::web_window(std::string_view label) {
  return windows_.find(label);
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) { return web_window(label); }

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowDefinition& definition) {
  return main_.call<Result<std::shared_ptr<Window>>>(
      [this, &definition]() -> Result<std::shared_ptr<Window>> {
        // windows_.add checks the definition and calls the factory with the checked one;
        // main_.call hands its result back to the calling thread.
        return windows_.add(definition, [this](const WindowDefinition& checked) {
          return WebWindow::create(*this, checked);
        });
      });
}

void GtkApp::forget_window(const WebWindow& window) { windows_.forget(window); }

void GtkApp::deliver(std::optional<std::string> label, std::string script) {
  run_on_main_thread([this, label = std::move(label), script = std::move(script)] {
    // A copy of the list, so windows stay alive and iteration is unaffected while scripts run.
    const std::vector<std::shared_ptr<WebWindow>> targets = windows_.all();
    for (const auto& window : targets) {
      // Without a label every window gets the script; a label that matches no window delivers
      // nothing.
      if (!label || window->label() == *label) window->run_script(script);
    }
  });
}

Status GtkApp::emit(std::string_view event, const nlohmann::json& payload) {
  // The name is checked on the calling thread, so only valid events are queued.
  if (Status valid = check_event_name(event); !valid) return valid;
  deliver(std::nullopt, event_delivery_script(event, json_text(payload)));
  return {};
}

Status GtkApp::emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) {
  if (Status valid = check_event_name(event); !valid) return valid;
  deliver(std::string(label), event_delivery_script(event, json_text(payload)));
  return {};
}

Status GtkApp::post_to_main_thread(std::function<void()> work) {
  // Posting cannot fail here, so the status is always success.
  MainThread::post(std::move(work));
  return {};
}

Notifications& GtkApp::notifications() { return *notifications_; }
Autostart& GtkApp::autostart() { return *autostart_; }
UrlOpener& GtkApp::opener() { return *opener_; }
SystemState& GtkApp::system_state() { return *system_state_; }

void GtkApp::exit(int code) {
  exit_code_ = code;
  // The flag is set before the post, so a run() that comes after exit() skips gtk_main entirely.
  exit_requested_ = true;
  MainThread::post([] {
    // The level check makes a quit that runs outside any loop harmless.
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void GtkApp::start() {
  // A second call does nothing.
  if (started_) return;
  started_ = true;
  start_app(*this, context_, registrations_.setup, launches_);
}

int GtkApp::run() {
  MainThread::post([this] { start(); });
  // If exit() was already called, the loop is not entered, the posted start() doesn't run here,
  // and the recorded code is returned.
  if (!exit_requested_) gtk_main();
  return exit_code_;
}

void GtkApp::keep_single_instance(std::unique_ptr<SingleInstance> guard) {
  single_instance_ = std::move(guard);
  // A null guard just drops the previous one.
  if (!single_instance_) return;
  // Kept until the setup step has run (start_app), served from then on.
  single_instance_->set_handover([this](std::vector<std::string> args, std::string cwd) {
    launches_.arrived(std::move(args), std::move(cwd));
  });
}

}  // namespace peloryn::shell::gtk
