#pragma once
// A GTK window hosting one web view. Operations may be called from any
// thread; they run on the main thread, which also delivers the window's
// events.

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "main_thread.h"
#include "peloryn/shell/window.h"

namespace peloryn::shell::gtk {

class GtkApp;

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Main thread only. The window stays hidden until show() when the
  // definition asks for that.
  static Result<std::shared_ptr<WebWindow>> create(GtkApp& app, const WindowDefinition& definition);
  WebWindow(Key, GtkApp& app, const WindowDefinition& definition);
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
  GtkWindow* gtk_window() const { return window_ == nullptr ? nullptr : GTK_WINDOW(window_); }
  WebKitWebView* web_view() const { return view_; }
  // The page bridge's native drag (main thread).
  Status start_dragging();
  // Runs a script in the page, answer ignored (main thread).
  void run_script(const std::string& script);

 private:
  void build();
  void connect_signals();
  void emit(const WindowEvent& event);
  // Runs the work on the main thread with the live window, or answers that
  // the window is closed.
  template <class T>
  T with_window(std::function<T(GtkWindow*)> work) const {
    const auto self = shared_from_this();
    return main_.call<T>([self, &work]() -> T {
      GtkWindow* window = self->gtk_window();
      if (window == nullptr) return Error{"window `" + self->label_ + "` is closed"};
      return work(window);
    });
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  void refused(const char* target) const;
  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self);

  GtkApp& app_;
  const MainThread& main_;
  std::string label_;
  // Put before every call of the top document's bridge; no other frame of
  // the page knows it.
  const std::string bridge_key_;
  WindowDefinition definition_;
  bool desktop_layer_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool shown_ = false;  // what the program asked for last
  // The user is moving the window: from a drag started by the page, or a
  // move made with a pointer button held (the desktop's own drag), until
  // the program next places or shows it. Only such moves are the user's.
  bool user_moving_ = false;
  std::optional<PhysicalPosition> last_position_;
  int last_width_ = 0;
  int last_height_ = 0;
  std::vector<WindowEventHandler> handlers_;
};

}  // namespace peloryn::shell::gtk
