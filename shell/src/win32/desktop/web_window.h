#pragma once
// A Win32 window of the program with its web content. Operations may be
// called from any thread; they run on the main thread, whose message loop
// also delivers the window's events.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "desktop/main_thread.h"
#include "desktop/web_content.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell::win32 {

class Win32App;

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Main thread only. The window stays hidden until show() when the
  // definition asks for that.
  static Result<std::shared_ptr<WebWindow>> create(Win32App& app,
                                                   const WindowDefinition& definition);
  WebWindow(Key, Win32App& app, const WindowDefinition& definition);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return label_; }

  Status set_inner_size(LogicalSize size) override;
  Result<PhysicalPosition> outer_position() const override;
  Status set_outer_position(PhysicalPosition position) override;
  Result<double> scale_factor() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<std::vector<Monitor>> available_monitors() const override;
  Status show() override;
  Status hide() override;
  Status close() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<NativeHandle> native_handle() const override;
  Result<bool> set_backdrop(bool on) override;
  Status on_window_event(WindowEventHandler handler) override;

  // Main thread only; null once the window is gone.
  HWND hwnd() const { return hwnd_; }
  // The page bridge's native drag: the system's move loop, as if the
  // caption were pressed (main thread).
  Status start_dragging();
  // An event for the page (main thread).
  void deliver_event(const std::string& event, const nlohmann::json& payload);
  // Destroys the native window now, with its events (main thread).
  void destroy();

 private:
  Status build();
  void emit(const WindowEvent& event);
  void note_geometry();
  bool takes_activation() const;
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void min_max_info(MINMAXINFO& info) const;
  void destroyed();
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  // Runs the work on the main thread with the live window, or answers that
  // the window is closed.
  template <class T>
  T with_window(std::function<T(HWND)> work) const {
    const auto self = shared_from_this();
    return main_->call<T>([self, &work]() -> T {
      if (self->hwnd_ == nullptr) return Error{"window `" + self->label_ + "` is closed"};
      return work(self->hwnd_);
    });
  }

  Win32App& app_;
  std::shared_ptr<const MainThread> main_;
  std::string label_;
  WindowDefinition definition_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<WebContent> content_;
  std::optional<PhysicalPosition> last_position_;
  SIZE last_client_{0, 0};
  std::vector<WindowEventHandler> handlers_;
};

}  // namespace peloryn::shell::win32
