#pragma once
// The application on the Linux desktop: GTK 3 windows hosting WebKitGTK
// views, the GLib main loop on the main thread, and the desktop services.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "desktop_tray.h"
#include "main_thread.h"
#include "page_reply.h"
#include "pending_replies.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/single_instance.h"
#include "peloryn/shell/task_pool.h"
#include "peloryn/shell/window_list.h"
#include "single_instance.h"
#include "web_window.h"

namespace peloryn::shell::gtk {

class GtkApp final : public App {
 public:
  // Main thread, after gtk_init.
  GtkApp(Registrations registrations, AppContext context);
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  const AppContext& context() const override { return context_; }
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowDefinition& definition) override;
  Status emit(std::string_view event, const nlohmann::json& payload) override;
  Status emit_to(std::string_view label, std::string_view event,
                 const nlohmann::json& payload) override;
  bool is_main_thread() const override { return main_.is_current(); }
  Status post_to_main_thread(std::function<void()> work) override;
  const AppPaths& paths() const override { return paths_; }
  TaskRuntime& tasks() override { return pool_; }
  Notifications& notifications() override;
  Autostart& autostart() override;
  UrlOpener& opener() override;
  Tray& tray() override { return tray_; }
  SystemState& system_state() override;
  void exit(int code) override;
  int run() override;

  // Creates the configured windows and runs the setup hook; run() does it
  // once the loop is ready. Main thread, once.
  void start();

  // For the backend's own parts (main thread unless said otherwise).
  const MainThread& main_thread() const { return main_; }
  WebKitWebContext* web_context() const { return web_context_; }
  bool automation_allowed() const { return automation_; }
  const Registrations& registrations() const { return registrations_; }
  DesktopTray& desktop_tray() { return tray_; }
  std::shared_ptr<WebWindow> web_window(std::string_view label);  // any thread
  // A page's call, sent by the document at `document_url`.
  void page_message(WebWindow& window, std::string_view document_url, const std::string& text,
                    std::unique_ptr<PageReply> reply);
  // The calls waiting for their answers (main thread).
  const PendingReplies& pending_replies() const { return *replies_; }
  void forget_window(const WebWindow& window);
  void keep_single_instance(std::unique_ptr<SingleInstance> guard);

 private:
  void deliver(std::optional<std::string> label, std::string script);
  void setup_automation();

  MainThread main_;
  Registrations registrations_;
  AppContext context_;
  AppPaths paths_;
  bool automation_;
  WebKitWebContext* web_context_;
  TaskPool pool_;
  DesktopTray tray_;
  std::shared_ptr<PendingReplies> replies_ = std::make_shared<PendingReplies>();
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<UrlOpener> opener_;
  std::unique_ptr<SystemState> system_state_;
  // The later launches' hand-overs; the guard, which hands them on, goes first.
  SecondLaunches launches_{registrations_.on_second_instance};
  std::unique_ptr<SingleInstance> single_instance_;

  WindowList<WebWindow> windows_;

  std::atomic<int> exit_code_{0};
  std::atomic<bool> exit_requested_{false};
  bool started_ = false;
};

}  // namespace peloryn::shell::gtk
