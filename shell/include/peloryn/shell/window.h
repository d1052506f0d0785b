#pragma once
// A native window hosting one web view, addressed by its label.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"

namespace peloryn::shell {

// What a window is created from: the configured widget window and windows
// made at run time such as the settings window.
struct WindowDefinition {
  std::string label;
  std::string page;  // an asset path with optional fragment: "setup.html#city"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  bool centered = false;
  bool visible = true;
  bool focused = true;
  bool transparent = false;
  bool decorations = true;
  bool shadow = true;
  bool skip_taskbar = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focusable = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  // The window lives on the desktop itself: beneath every other window and
  // kept there, out of the taskbar and the pager, never activated, never
  // minimised. Each backend keeps it there by its own system's means.
  bool desktop_layer = false;
  bool fullscreen = false;
  bool maximized = false;
  std::string browser_arguments;
};

// The window system's handle of a window. Code that needs a particular kind
// (a Win32 HWND, a GtkWindow) checks `kind` first.
struct NativeHandle {
  enum class Kind { win32, gtk, headless };
  Kind kind = Kind::headless;
  void* value = nullptr;
};

struct WindowEvent {
  enum class Kind { moved, resized, focused, unfocused, close_requested, destroyed, scale_changed };
  Kind kind = Kind::moved;
  PhysicalPosition position;  // the new outer position, for `moved`
  // For `moved`: true only when the user moved the window (a drag started
  // from its page, the desktop's own move commands). The program's own
  // requests (set_outer_position, a size change, showing the window and the
  // placement that comes with it) and the desktop's rearranging give false.
  // Every backend keeps this rule: the program saves only the user's moves.
  bool by_user = false;
};

using WindowEventHandler = std::function<void(const WindowEvent&)>;

// Every operation may be called from any thread; the backend carries it to
// the main thread. Each answers its failure as a value.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Status set_inner_size(LogicalSize size) = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual Status set_outer_position(PhysicalPosition position) = 0;
  virtual Result<double> scale_factor() const = 0;

  // A query may fail, or answer that there is no such monitor.
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
  virtual Result<std::vector<Monitor>> available_monitors() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status close() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;

  virtual Result<NativeHandle> native_handle() const = 0;

  // Lets the desktop show through the window's transparent parts, blurred
  // (on), or stops that (off). Answers whether the backdrop is on
  // afterwards: false where the window system has none to give.
  virtual Result<bool> set_backdrop(bool on) = 0;

  // The handler runs on the main thread for every event of this window,
  // a move event after every change of position, whoever caused it, marked
  // `by_user` when the user made it.
  virtual Status on_window_event(WindowEventHandler handler) = 0;
};

}  // namespace peloryn::shell
