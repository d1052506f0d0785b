/*
 * Runs the application on Windows. The constructor names the process for the taskbar and toasts
 * and builds the desktop services. create_window() and event delivery run on the main thread
 * against the window list, and run() posts start() before entering the message loop that exit()
 * ends with a quit message. The destructor destroys every window before closing the main thread,
 * so windows a caller still holds answer that they are closed.
 */
#include "desktop/win32_app.h"

#include <shobjidl.h>

#include "desktop/desktop_requests.h"
#include "desktop/opener.h"
#include "desktop/process.h"
#include "desktop/run_key.h"
#include "desktop/text.h"
#include "desktop/toasts.h"
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/platform.h"
#include "platform/system_state.h"

namespace peloryn::shell::win32 {

namespace {

// Threads of the task pool behind tasks().
constexpr std::size_t TASK_WORKERS = 4;

// The own executable comes first, followed by the registered arguments: {"--hidden"} gives {exe,
// L"--hidden"}.
std::vector<std::wstring> autostart_command(const std::vector<std::string>& extra) {
  std::vector<std::wstring> command{own_executable().wstring()};
  for (const std::string& arg : extra) command.push_back(widen(arg));
  return command;
}

// The picture the notification settings show for the program, when it has
// one and a local folder to keep it in.
std::optional<std::filesystem::path> toast_icon(const AppContext& context, const AppPaths& paths) {
  // Having no icon, no local data folder or a failed write all leave the toasts without an icon.
  // The file is written again at each construction.
  if (!context.default_window_icon || !paths.local_data_dir) return std::nullopt;
  const auto path = *paths.local_data_dir / "notification-icon.ico";
  if (!write_icon_file(*context.default_window_icon, path)) return std::nullopt;
  return path;
}

}  // namespace

// Members initialise in declared order, so the COM apartment exists first and paths_ reads
// context_ after it has been moved in.
Win32App::Win32App(Registrations registrations, AppContext context,
                   std::unique_ptr<WebContentHost> host)
    : registrations_(std::move(registrations)),
      context_(std::move(context)),
      paths_(user_app_paths(context_.identifier)),
      host_(std::move(host)),
      pool_(TASK_WORKERS, std::make_shared<SteadyTimerClock>()),
      desktop_api_(make_desktop_api()),
      tray_(*this, *main_) {
  const std::wstring app_id = widen(context_.identifier);
  // The taskbar, the toasts and the web views name the program alike.
  SetCurrentProcessExplicitAppUserModelID(app_id.c_str());
  // When no toast can be shown, the tray's balloon carries the title and body.
  notifications_ = std::make_unique<ToastNotifications>(
      app_id, widen(context_.product_name), toast_icon(context_, paths_),
      [this](std::string_view title, std::string_view body) {
        return tray_.show_balloon(title, body);
      });
  autostart_ = std::make_unique<RunKeyAutostart>(widen(context_.product_name),
                                                 autostart_command(registrations_.autostart_args));
  opener_ = std::make_unique<ShellOpener>();
  system_state_ = std::make_unique<Win32SystemState>();
}

Win32App::~Win32App() {
  // Taking the windows out empties the list first; each destroy() then runs WM_DESTROY and the
  // destroyed event synchronously.
  std::vector<std::shared_ptr<WebWindow>> windows = windows_.take_all();
  // The windows go with the application, also those that a caller still
  // holds (which then answer that they are closed).
  for (const auto& window : windows) window->destroy();
  // Drops the application's own references before the main thread closes.
  windows.clear();
  // Workers that wait for the main thread get their answers before the
  // task pool waits for them.
  main_->close();
}

std::shared_ptr<WebWindow> Win32App::web_window(std::string_view label) {
  return windows_.find(label);
}

std::shared_ptr<Window> Win32App::window(std::string_view label) { return web_window(label); }

Result<std::shared_ptr<Window>> Win32App::create_window(const WindowDefinition& definition) {
  // Creation runs on the main thread through main_->call, and the list adds the window that
  // WebWindow::create returns.
  return main_->call<Result<std::shared_ptr<Window>>>(
      [this, &definition]() -> Result<std::shared_ptr<Window>> {
        return windows_.add(definition, [this](const WindowDefinition& checked) {
          return WebWindow::create(*this, checked);
        });
      });
}

void Win32App::forget_window(const WebWindow& window) { windows_.forget(window); }

void Win32App::set_window_icon(HWND hwnd, const Icon& picture) {
  // The icon handle is made on first use and shared by all windows; if making it fails, nothing is
  // set and the next call tries again.
  if (!window_icon_) window_icon_ = make_icon(picture);
  if (!window_icon_) return;
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window_icon_.get()));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window_icon_.get()));
}

void Win32App::deliver(std::optional<std::string> label, std::string event,
                       nlohmann::json payload) {
  run_on_main_thread(
      [this, label = std::move(label), event = std::move(event), payload = std::move(payload)] {
        // A copy of the list, so windows created or closed during delivery do not disturb the
        // loop. No label means every window, and a label that matches none delivers nothing.
        const std::vector<std::shared_ptr<WebWindow>> targets = windows_.all();
        for (const auto& window : targets) {
          if (!label || window->label() == *label) window->deliver_event(event, payload);
        }
      });
}

Status Win32App::emit(std::string_view event, const nlohmann::json& payload) {
  // The name is checked at once, so a bad name is the caller's error, while delivery happens later
  // on the main thread.
  if (Status valid = check_event_name(event); !valid) return valid;
  deliver(std::nullopt, std::string(event), payload);
  return {};
}

Status Win32App::emit_to(std::string_view label, std::string_view event,
                         const nlohmann::json& payload) {
  if (Status valid = check_event_name(event); !valid) return valid;
  deliver(std::string(label), std::string(event), payload);
  return {};
}

Status Win32App::post_to_main_thread(std::function<void()> work) {
  if (!main_->post(std::move(work))) return Error{"the main thread has ended"};
  return {};
}

void Win32App::exit(int code) {
  // The atomics let run() see a request made on any thread. PostQuitMessage must run on the main
  // thread, whose GetMessageW loop it ends.
  exit_code_ = code;
  exit_requested_ = true;
  (void)main_->post([code] { PostQuitMessage(code); });
}

void Win32App::start() {
  // A second call does nothing.
  if (started_) return;
  started_ = true;
  start_app(*this, context_, registrations_.setup, launches_);
}

int Win32App::run() {
  (void)main_->post([this] { start(); });
  if (exit_requested_) return exit_code_;
  MSG message{};
  // GetMessageW returns 0 for WM_QUIT and -1 on failure, and both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exit_code_;
}

void Win32App::keep_single_instance(std::unique_ptr<SingleInstance> guard) {
  single_instance_ = std::move(guard);
  // Without a guard, no handover is set.
  if (!single_instance_) return;
  // Kept until the setup step has run (start_app), served from then on.
  single_instance_->set_handover([this](std::vector<std::string> args, std::string cwd) {
    // Each later launch's arguments and working directory are passed to launches_.
    launches_.arrived(std::move(args), std::move(cwd));
  });
}

}  // namespace peloryn::shell::win32
