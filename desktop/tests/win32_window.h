/*
 * Gives Win32 code under test a shell::Window built around a given handle. native_handle returns
 * that handle tagged as win32, or an error when the window was made with failing set. label is
 * fixed at "widget", and every other override returns an "unused" error, so any other call comes
 * back as a failure.
 */
#pragma once
// A window whose native handle is a Win32 one (or fails to be had); nothing
// else is asked of it. It lets the Win32 code paths run on this machine.

#include <optional>
#include <string>
#include <vector>

#include "desktop_layer/win32_api.h"
#include "peloryn/shell/window.h"

namespace peloryn::testing {

class Win32Window final : public shell::Window {
 public:
  // failing makes native_handle return an error, for code paths that must cope with no handle.
  explicit Win32Window(win32::Hwnd hwnd, bool failing = false) : hwnd_(hwnd), failing_(failing) {}
  const std::string& label() const override { return label_; }
  Status set_inner_size(shell::LogicalSize) override { return unused(); }
  Result<shell::PhysicalPosition> outer_position() const override { return Error{"unused"}; }
  Status set_outer_position(shell::PhysicalPosition) override { return unused(); }
  Result<double> scale_factor() const override { return Error{"unused"}; }
  Result<std::optional<shell::Monitor>> current_monitor() const override { return Error{"unused"}; }
  Result<std::optional<shell::Monitor>> primary_monitor() const override { return Error{"unused"}; }
  Result<std::vector<shell::Monitor>> available_monitors() const override {
    return Error{"unused"};
  }
  Status show() override { return unused(); }
  Status hide() override { return unused(); }
  Status close() override { return unused(); }
  Status unminimize() override { return unused(); }
  Status set_focus() override { return unused(); }
  Result<shell::NativeHandle> native_handle() const override {
    if (failing_) return Error{"no handle"};
    return shell::NativeHandle{shell::NativeHandle::Kind::win32, hwnd_};
  }
  Status on_window_event(shell::WindowEventHandler) override { return unused(); }

 private:
  // The shared error returned by every Status operation this window does not support.
  static Status unused() { return Error{"unused"}; }
  std::string label_ = "widget";
  win32::Hwnd hwnd_;
  bool failing_;
};

}  // namespace peloryn::testing
