/*
 * Builds and runs one top-level GTK window holding a WebKit view. create makes the WebWindow;
 * build then sets up the view with the bridge and media scripts, the website policies and the
 * signal handlers, and loads the definition's page. GTK and WebKit signals arrive in static
 * callbacks, which turn them into WindowEvents for the registered handlers, pass page messages on
 * to the GtkApp, or refuse navigations. Public operations go through with_window, which runs them
 * on the main thread and answers with an error once on_destroy has cleared window_ and view_.
 */
#include "web_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "asset_scheme.h"
#include "bridge_script.h"
#include "gtk_app.h"
#include "monitors.h"
#include "page_reply.h"
#include "peloryn/shell/page_origin.h"
#include "rendering.h"
#include "window_hints.h"

namespace peloryn::shell::gtk {

namespace {

// GTK's integer scale factor: positions are multiplied by it on the way out and divided by it on
// the way in.
int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// Example: a logical position of (100, 50) at scale 2 is reported as (200, 100).
PhysicalPosition position_of(GtkWindow* window) {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  const int scale = scale_of(window);
  return {x * scale, y * scale};
}

// The default seat's pointer, or null when the display has no seat.
GdkDevice* pointer_of(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  return seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
}

// A window that moves while a pointer button is held is being dragged: the
// desktop's own drag (with a modifier key, say) tells the program nothing
// else.
bool pointer_button_held(GtkWindow* window) {
  GdkDevice* pointer = pointer_of(window);
  if (pointer == nullptr) return false;
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)));
  GdkModifierType mask{};
  // Only the modifier mask is wanted: it holds the pointer buttons currently pressed.
  gdk_window_get_device_position(root, pointer, nullptr, nullptr, &mask);
  // Only the first three buttons count as held.
  constexpr int buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
  return (mask & buttons) != 0;
}

// The Chromium switch of the configuration has its WebKit counterpart in
// the view's website policies.
bool allows_autoplay(std::string_view browser_arguments) {
  // A plain substring test on the configured browser arguments.
  return browser_arguments.find("--autoplay-policy=no-user-gesture-required") !=
         std::string_view::npos;
}

// Only documents of the pages' own origin get the scripts (the bridge
// among them).
void add_script(WebKitUserContentManager* manager, const std::string& source) {
  // The pattern limits injection to documents of the asset origin; allowed is null-terminated, as
  // WebKit's allow list requires.
  const std::string pattern = own_documents_pattern(ASSET_ORIGIN);
  const gchar* const allowed[] = {pattern.c_str(), nullptr};
  // Injected into the top frame only and at document start, so the bridge exists before any page
  // script runs.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The request of a navigation or new-window decision; null for others.
const char* navigation_target(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // Only navigation and new-window decisions carry a navigation action; for response and other
  // decisions the caller gets null and leaves them to WebKit.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return nullptr;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
  // Empty rather than null for those two types, so the caller can tell "not a navigation" from
  // "navigation without an address".
  return uri == nullptr ? "" : uri;
}

// The address of the document that sent a call, the bridge's key taken off
// the call's text. The engine shows the message handler to every frame and
// does not say which one posted: only the top document's bridge puts the
// key first, so a call without it is from a document not known (empty),
// which the origin rule refuses.
std::string sending_document(std::string& text, std::string_view key, WebKitWebView* view) {
  // Example: with key "k1", the text "k1{...}" becomes "{...}" and the view's current address is
  // returned; "{...}" alone gives "" and the text is left as is.
  if (!text.starts_with(key)) return "";
  text.erase(0, key.size());
  const char* uri = webkit_web_view_get_uri(view);
  return uri == nullptr ? "" : uri;
}

GdkPixbuf* pixbuf_of(const Icon& icon) {
  // Rejects empty icons and any buffer that is not exactly width × height × 4 bytes; for example,
  // 16 × 16 needs 1024.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return nullptr;
  }
  // RGBA with 8 bits per channel, rows width × 4 bytes apart with no padding; the pixbuf holds its
  // own reference to the bytes, so this one is dropped.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

// Only stores state; no widget exists until build runs. Key can only be made by members, which
// keeps construction inside create.
WebWindow::WebWindow(Key, GtkApp& app, const WindowDefinition& definition)
    : app_(app),
      main_(app.main_thread()),
      label_(definition.label),
      bridge_key_(new_bridge_key()),
      definition_(definition),
      desktop_layer_(definition.desktop_layer) {}

WebWindow::~WebWindow() {
  // Handlers are disconnected first, so that destroying the widget below does not run on_destroy
  // on an object already being destroyed.
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

Result<std::shared_ptr<WebWindow>> WebWindow::create(GtkApp& app,
                                                     const WindowDefinition& definition) {
  // Held by a shared_ptr before build, since the callbacks rely on shared_from_this and
  // weak_from_this.
  auto window = std::make_shared<WebWindow>(Key{}, app, definition);
  window->build();
  if (definition.visible) {
    const Status shown = window->show();
    // When show fails, the built window is released and only the error is returned.
    if (!shown) return Error{shown.error()};
  }
  return window;
}

void WebWindow::build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  apply_definition(GTK_WINDOW(window_), definition_);
  // The context's default icon is set when it converts to a pixbuf; the window keeps its own
  // reference, so this one is dropped.
  if (const auto& icon = app_.context().default_window_icon) {
    if (GdkPixbuf* pixbuf = pixbuf_of(*icon)) {
      gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
      g_object_unref(pixbuf);
    }
  }

  // The bridge handler's messages reach on_page_message together with a reply object.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, bridge_script(label_, bridge_key_));
  add_script(manager, std::string(media_source_script()));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, BRIDGE_HANDLER,
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received", G_CALLBACK(on_page_message),
                   this);

  // Autoplay without a gesture is allowed only when the configured arguments carry the Chromium
  // switch; otherwise the view gets default website policies.
  WebKitWebsitePolicies* policies =
      allows_autoplay(definition_.browser_arguments)
          ? webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr)
          : webkit_website_policies_new();
  // Context, content manager and website policies are given at construction because they are
  // construct-only properties; the view keeps its own references, so ours are released below.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                       "user-content-manager", manager, "website-policies",
                                       policies, "is-controlled-by-automation",
                                       app_.automation_allowed() ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  g_object_unref(manager);
  // Applied before the page loads, so the first frame is already drawn under the chosen policy.
  apply_rendering_policy(view_);
  if (definition_.transparent) {
    // A fully clear background lets the page's transparent areas show through the window.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // A drop would load what was dropped: the view takes no drops at all.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  connect_signals();
  // Realised now, so that the window has its native handle and hints while
  // it is still hidden.
  gtk_widget_realize(window_);
  // Loading starts only after the signals are connected, so no navigation is decided without
  // on_decide_policy.
  webkit_web_view_load_uri(view_, page_url(definition_.page).c_str());
}

void WebWindow::connect_signals() {
  // Every handler receives the raw this; the destructor disconnects them by that pointer before
  // destroying the widget.
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(on_unmap), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
}

// A window shows the program's own pages only: a navigation of any frame to
// another origin, and every new window, is refused.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  const char* target = navigation_target(decision, type);
  // Not a navigation: FALSE leaves the decision to WebKit.
  if (target == nullptr) return FALSE;
  // Only a navigation to the own origin passes; a new-window action is refused even for that
  // origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_own_origin(target, ASSET_ORIGIN)) {
    return FALSE;
  }
  // The decision is ignored and TRUE is returned to tell WebKit it was handled.
  static_cast<WebWindow*>(self)->refused(target);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A page never opens a window (whatever the engine asked before).
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
  static_cast<WebWindow*>(self)->refused(uri == nullptr ? "" : uri);
  // Returning null tells WebKit no view was made, so nothing opens.
  return nullptr;
}

// Said on the standard error stream: what a page tried is worth knowing.
void WebWindow::refused(const char* target) const {
  std::fprintf(stderr, "%s: refused to open %s in window `%s`\n",
               app_.context().product_name.c_str(), target, label_.c_str());
}

void WebWindow::emit(const WindowEvent& event) {
  // A handler may add handlers; iterate over what was there.
  const std::vector<WindowEventHandler> handlers = handlers_;
  for (const auto& handler : handlers) handler(event);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  GtkWindow* gtk = window.gtk_window();
  // The position is read from the window, not the event, and converted to physical pixels.
  const PhysicalPosition position = position_of(gtk);
  // Moved is emitted only on a real change; the first configure always emits it because
  // last_position_ starts empty.
  if (!window.last_position_ || *window.last_position_ != position) {
    window.last_position_ = position;
    // Once set, it stays set for later moves until show, set_outer_position or the unmap restore
    // clears it.
    if (!window.user_moving_ && pointer_button_held(gtk)) window.user_moving_ = true;
    window.emit({WindowEvent::Kind::moved, position, window.user_moving_});
  }
  // The sizes come from the event; the resized event carries only the position.
  if (event->width != window.last_width_ || event->height != window.last_height_) {
    window.last_width_ = event->width;
    window.last_height_ = event->height;
    window.emit({WindowEvent::Kind::resized, position});
  }
  // FALSE lets GTK go on handling the event.
  return FALSE;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // Only reports the request; returning FALSE lets GTK go on to destroy the window, which leads to
  // on_destroy.
  static_cast<WebWindow*>(self)->emit({WindowEvent::Kind::close_requested, {}});
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  // keep holds the object alive while forget_window and the handlers run, in case they drop the
  // last other reference.
  const auto keep = window.shared_from_this();
  // Cleared first, so the destructor and with_window treat the window as gone and never touch the
  // destroyed widgets.
  window.window_ = nullptr;
  window.view_ = nullptr;
  window.app_.forget_window(window);
  window.emit({WindowEvent::Kind::destroyed, {}});
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebWindow*>(self)->emit({WindowEvent::Kind::focused, {}});
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebWindow*>(self)->emit({WindowEvent::Kind::unfocused, {}});
  return FALSE;
}

// The desktop layer refuses minimising: a widget that something iconified
// comes back at once.
gboolean WebWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  // Only desktop-layer windows are restored; any other window may be iconified as usual.
  if (window.desktop_layer_ && (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    gtk_window_deiconify(window.gtk_window());
  }
  return FALSE;
}

// ... and one that something else unmapped (a "show desktop", a tool) is
// shown again, unless the program hid it.
gboolean WebWindow::on_unmap(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  // Only when the program last asked for it shown: hide clears shown_, so an unmap caused by the
  // program itself does not bring the window back.
  if (window.desktop_layer_ && window.shown_) {
    std::weak_ptr<WebWindow> weak = window.weak_from_this();
    // Posted to run later, outside the unmap handler; the weak pointer and the checks drop the
    // work if the window was destroyed, hidden by the program or mapped again in the meantime.
    MainThread::post([weak] {
      const auto alive = weak.lock();
      if (alive && alive->window_ != nullptr && alive->shown_ &&
          !gtk_widget_get_mapped(alive->window_)) {
        // The restore is the program showing the window, so later moves are not counted as the
        // user's until a new drag.
        alive->user_moving_ = false;
        gtk_widget_hide(alive->window_);  // GTK still thinks it is visible
        gtk_widget_show(alive->window_);
      }
    });
  }
  return FALSE;
}

void WebWindow::on_scale(GObject*, GParamSpec*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  window.emit({WindowEvent::Kind::scale_changed, position_of(window.gtk_window())});
}

gboolean WebWindow::on_page_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  // Wraps the script reply with the value's JavaScript context; ownership passes to the app along
  // with the message.
  auto answer = std::make_unique<PageReply>(reply, jsc_value_get_context(value));
  std::string text;
  // A value that is not a string is passed on as empty text.
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  // Strips the key from text in place before the app sees it.
  const std::string document = sending_document(text, window.bridge_key_, window.view_);
  window.app_.page_message(window, document, text, std::move(answer));
  // TRUE marks the message as handled; the reply travels with answer.
  return TRUE;
}

Status WebWindow::set_inner_size(LogicalSize size) {
  return with_window<Status>([this, size](GtkWindow* window) -> Status {
    // Example: 799.6 × 600.4 rounds to 800 × 600; any side that rounds below 1 is rejected.
    const int width = static_cast<int>(std::lround(size.width));
    const int height = static_cast<int>(std::lround(size.height));
    if (width < 1 || height < 1) return Error{"invalid window size"};
    // A window that is not resizable goes through set_fixed_size instead of a plain resize.
    if (definition_.resizable) {
      gtk_window_resize(window, width, height);
    } else {
      set_fixed_size(window, width, height);
    }
    return {};
  });
}

Result<PhysicalPosition> WebWindow::outer_position() const {
  return with_window<Result<PhysicalPosition>>(
      [](GtkWindow* window) -> Result<PhysicalPosition> { return position_of(window); });
}

Status WebWindow::set_outer_position(PhysicalPosition position) {
  return with_window<Status>([this, position](GtkWindow* window) -> Status {
    // A move made by the program ends the user's move.
    user_moving_ = false;
    const int scale = scale_of(window);
    // Example: physical (300, 200) at scale 2 moves to logical (150, 100); integer division drops
    // odd remainders.
    gtk_window_move(window, position.x / scale, position.y / scale);
    return {};
  });
}

Result<double> WebWindow::scale_factor() const {
  return with_window<Result<double>>(
      [](GtkWindow* window) -> Result<double> { return static_cast<double>(scale_of(window)); });
}

Result<std::optional<Monitor>> WebWindow::current_monitor() const {
  return with_window<Result<std::optional<Monitor>>>(
      [](GtkWindow* window) -> Result<std::optional<Monitor>> { return monitor_of(window); });
}

Result<std::optional<Monitor>> WebWindow::primary_monitor() const {
  // Goes through with_window only to run on the main thread and to fail for a closed window; the
  // window itself is unused.
  return with_window<Result<std::optional<Monitor>>>(
      [](GtkWindow*) -> Result<std::optional<Monitor>> { return gtk::primary_monitor(); });
}

Result<std::vector<Monitor>> WebWindow::available_monitors() const {
  return with_window<Result<std::vector<Monitor>>>(
      [](GtkWindow*) -> Result<std::vector<Monitor>> { return all_monitors(); });
}

Status WebWindow::show() {
  return with_window<Status>([this](GtkWindow* window) -> Status {
    shown_ = true;
    user_moving_ = false;  // where the desktop maps it is not the user's choice
    gtk_widget_show(GTK_WIDGET(window));
    return {};
  });
}

Status WebWindow::hide() {
  return with_window<Status>([this](GtkWindow* window) -> Status {
    shown_ = false;
    gtk_widget_hide(GTK_WIDGET(window));
    return {};
  });
}

Status WebWindow::close() {
  return with_window<Status>([](GtkWindow* window) -> Status {
    // gtk_window_close goes the same delete-event way as a user's close, so close_requested is
    // emitted too.
    gtk_window_close(window);
    return {};
  });
}

Status WebWindow::unminimize() {
  return with_window<Status>([](GtkWindow* window) -> Status {
    gtk_window_deiconify(window);
    return {};
  });
}

Status WebWindow::set_focus() {
  return with_window<Status>([this](GtkWindow* window) -> Status {
    if (desktop_layer_) return {};  // the widget never takes the focus
    gtk_window_present(window);
    return {};
  });
}

Result<NativeHandle> WebWindow::native_handle() const {
  return with_window<Result<NativeHandle>>([](GtkWindow* window) -> Result<NativeHandle> {
    // The handle is the GtkWindow pointer itself, valid only until the window is destroyed.
    return NativeHandle{NativeHandle::Kind::gtk, window};
  });
}

// X11 desktops blur nothing behind a window: its transparent parts show
// the desktop as it is.
Result<bool> WebWindow::set_backdrop(bool) {
  // Answers false for an open window and the closed-window error otherwise.
  return with_window<Result<bool>>([](GtkWindow*) -> Result<bool> { return false; });
}

Status WebWindow::on_window_event(WindowEventHandler handler) {
  // handler is captured by reference: call returns the work's result, so the work has run before
  // this returns.
  return with_window<Status>([this, &handler](GtkWindow*) -> Status {
    handlers_.push_back(std::move(handler));
    return {};
  });
}

Status WebWindow::start_dragging() {
  // Main thread only, so the window is checked directly rather than through with_window.
  GtkWindow* window = gtk_window();
  if (window == nullptr) return Error{"window `" + label_ + "` is closed"};
  GdkDevice* pointer = pointer_of(window);
  if (pointer == nullptr) return Error{"no pointer to drag with"};
  int x = 0;
  int y = 0;
  // The pointer's current screen position is where the move drag begins, as if the primary button
  // had been pressed there.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Set before the drag, so the configure events it causes report the moves as the user's.
  user_moving_ = true;
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return {};
}

void WebWindow::run_script(const std::string& script) {
  // Does nothing once the window has been destroyed.
  if (view_ == nullptr) return;
  // No cancellable and no callback, so the script's result is dropped.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace peloryn::shell::gtk
