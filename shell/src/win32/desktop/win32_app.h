#pragma once
// The application on Windows: Win32 windows with web content from a host,
// the message loop on the main thread, and the desktop services.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <objbase.h>

#include "desktop/icon.h"
#include "desktop/main_thread.h"
#include "desktop/notify_tray.h"
#include "desktop/single_instance.h"
#include "desktop/web_content.h"
#include "desktop/web_window.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/single_instance.h"
#include "peloryn/shell/task_pool.h"
#include "peloryn/shell/window_list.h"

namespace peloryn::win32 {
class Api;
}

namespace peloryn::shell::win32 {

// COM as a single-threaded apartment on the main thread for the
// application's life: the web views and the shell's handlers need it there.
class MainApartment {
 public:
  MainApartment()
      : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~MainApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  MainApartment(const MainApartment&) = delete;
  MainApartment& operator=(const MainApartment&) = delete;

 private:
  HRESULT result_;
};

class Win32App final : public App {
 public:
  // Main thread. The single-instance guard, when there is one, has acted
  // already; the process is DPI aware.
  Win32App(Registrations registrations, AppContext context, std::unique_ptr<WebContentHost> host);
  ~Win32App() override;
  Win32App(const Win32App&) = delete;
  Win32App& operator=(const Win32App&) = delete;

  const AppContext& context() const override { return context_; }
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowDefinition& definition) override;
  Status emit(std::string_view event, const nlohmann::json& payload) override;
  Status emit_to(std::string_view label, std::string_view event,
                 const nlohmann::json& payload) override;
  bool is_main_thread() const override { return main_->is_current(); }
  Status post_to_main_thread(std::function<void()> work) override;
  const AppPaths& paths() const override { return paths_; }
  TaskRuntime& tasks() override { return pool_; }
  Notifications& notifications() override { return *notifications_; }
  Autostart& autostart() override { return *autostart_; }
  UrlOpener& opener() override { return *opener_; }
  Tray& tray() override { return tray_; }
  SystemState& system_state() override { return *system_state_; }
  void exit(int code) override;
  int run() override;

  // Creates the configured windows and runs the setup hook; run() does it
  // once the loop is ready. Main thread, once.
  void start();

  // For the backend's own parts (main thread unless said otherwise).
  const MainThread& main_thread() const { return *main_; }
  std::shared_ptr<const MainThread> shared_main_thread() const { return main_; }
  const Registrations& registrations() const { return registrations_; }
  WebContentHost& web_content_host() { return *host_; }
  NotifyTray& notify_tray() { return tray_; }
  // The real calls behind the desktop layer's and the backdrop's seam.
  ::peloryn::win32::Api& desktop_api() { return *desktop_api_; }
  std::shared_ptr<WebWindow> web_window(std::string_view label);  // any thread
  void forget_window(const WebWindow& window);
  void set_window_icon(HWND hwnd, const Icon& picture);
  // A call of the window's page: a program command or a shell operation
  // that the window's label may use.
  void page_call(WebWindow& window, wv2::ChannelCall call, wv2::ChannelAnswer answer);
  void keep_single_instance(std::unique_ptr<SingleInstance> guard);
  // Frees the instance name, for a restart whose new process must become
  // the first one.
  void release_single_instance() { single_instance_.reset(); }

 private:
  void deliver(std::optional<std::string> label, std::string event, nlohmann::json payload);

  MainApartment apartment_;
  // Shared with the windows, which may outlive the application in a
  // caller's hands and then answer that the main thread has ended.
  std::shared_ptr<MainThread> main_ = std::make_shared<MainThread>();
  Registrations registrations_;
  AppContext context_;
  AppPaths paths_;
  std::unique_ptr<WebContentHost> host_;
  TaskPool pool_;
  // Its hooks and subclasses end after the windows have gone.
  std::shared_ptr<::peloryn::win32::Api> desktop_api_;
  NotifyTray tray_;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<UrlOpener> opener_;
  std::unique_ptr<SystemState> system_state_;
  // The later launches' hand-overs; the guard, which hands them on, goes first.
  SecondLaunches launches_{registrations_.on_second_instance};
  std::unique_ptr<SingleInstance> single_instance_;
  IconHandle window_icon_;

  WindowList<WebWindow> windows_;

  std::atomic<int> exit_code_{0};
  std::atomic<bool> exit_requested_{false};
  bool started_ = false;
};

}  // namespace peloryn::shell::win32
