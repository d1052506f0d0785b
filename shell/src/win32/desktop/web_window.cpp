/*
 * Builds one top-level window per definition and keeps its web content in step with it. create()
 * makes the object. build() creates the native window through procedure(), which stores the object
 * pointer in GWLP_USERDATA so handle() can reach it, and then asks the application's content host
 * for the content. Messages then feed note_geometry() and emit(), which tell the content and the
 * registered handlers about moves, resizes, focus, DPI and closing. Public operations go through
 * with_window() to the main thread and fail once hwnd_ is null; destroyed() clears hwnd_, the
 * content and the user data when WM_DESTROY arrives.
 */
#include "desktop/web_window.h"

#include <dwmapi.h>

#include <cmath>
#include <utility>

#include "desktop/desktop_requests.h"
#include "desktop/dpi.h"
#include "desktop/monitors.h"
#include "desktop/text.h"
#include "desktop/win32_app.h"
#include "desktop/window_classes.h"
#include "desktop/window_style.h"

namespace peloryn::shell::win32 {

namespace {

// Screen coordinates of the whole window, frame included; if the call fails, the zeroed rect comes
// back.
RECT outer_rect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

// GetClientRect puts the origin at 0,0, so the differences are the client width and height.
SIZE client_size(HWND hwnd) {
  RECT rect{};
  GetClientRect(hwnd, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The outer size of a client area of `size` logical pixels at `dpi`.
SIZE outer_size(LogicalSize size, DWORD style, DWORD ex_style, UINT dpi) {
  // AdjustWindowRectExForDpi grows the rect by the frame of this style at this DPI: a client rect
  // of 0,0,W,H becomes -l,-t,W+r,H+b, so the width returned is W plus both side borders. FALSE
  // means no menu bar is counted.
  RECT rect{0, 0, physical(size.width, dpi), physical(size.height, dpi)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The styles are read live from the window, so a style changed after creation is used by later
// size computations.
DWORD style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD ex_style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// The desktop shows through wherever the content leaves alpha 0: the
// composition takes the window's alpha with an empty blur region, and the
// frame extended over the whole client area lets a system backdrop in.
void make_see_through(HWND hwnd) {
  // Margins of -1 extend the frame over the whole client area.
  const MARGINS whole{-1, -1, -1, -1};
  (void)DwmExtendFrameIntoClientArea(hwnd, &whole);
  // A right and bottom below the left and top give an empty region, so blur-behind is turned on
  // for the alpha but blurs nothing.
  HRGN nothing = CreateRectRgn(0, 0, -1, -1);
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = nothing;
  (void)DwmEnableBlurBehindWindow(hwnd, &blur);
  if (nothing != nullptr) DeleteObject(nothing);
}

// Integer halving of the spare room: a 1000-wide window in a work area at x 0 that is 1920 wide
// starts at x 460. A window larger than the area gets an origin left of or above it. Without a
// primary monitor, the system picks the place.
POINT centred_on_work_area(SIZE size) {
  const auto monitor = primary_monitor();
  if (!monitor) return {CW_USEDEFAULT, CW_USEDEFAULT};
  const Rect& work = monitor->work_area;
  return {work.x + (work.width - size.cx) / 2, work.y + (work.height - size.cy) / 2};
}

}  // namespace

// Key is private, so only create() can construct the object, and always through make_shared, which
// shared_from_this and weak_from_this need.
WebWindow::WebWindow(Key, Win32App& app, const WindowDefinition& definition)
    : app_(app),
      main_(app.shared_main_thread()),
      label_(definition.label),
      definition_(definition) {}

// The user data is cleared first so the messages sent by DestroyWindow no longer reach handle()
// and destroyed(), which would call shared_from_this on an object being destroyed. The content
// goes before the native window, as WebContent requires.
WebWindow::~WebWindow() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    content_.reset();
    DestroyWindow(hwnd_);
  }
}

// A failed build leaves no native window. If show fails, its error is returned and the built
// window goes with the dropped shared pointer.
Result<std::shared_ptr<WebWindow>> WebWindow::create(Win32App& app,
                                                     const WindowDefinition& definition) {
  auto window = std::make_shared<WebWindow>(Key{}, app, definition);
  if (Status built = window->build(); !built) return Error{built.error()};
  if (definition.visible) {
    const Status shown = window->show();
    if (!shown) return Error{shown.error()};
  }
  return window;
}

Status WebWindow::build() {
  const WindowStyles styles = styles_of(definition_);
  // Sized for the primary monitor's DPI, where a new window appears.
  const UINT dpi = dpi_of_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const SIZE size = outer_size(definition_.inner_size, styles.style, styles.ex_style, dpi);
  // Decorated windows let the system place them, undecorated ones start at the screen origin, and
  // centered overrides both.
  POINT origin = definition_.decorations ? POINT{CW_USEDEFAULT, CW_USEDEFAULT} : POINT{0, 0};
  if (definition_.centered) origin = centred_on_work_area(size);
  // The return value is not needed: procedure() sets hwnd_ on WM_NCCREATE during this call, so a
  // null hwnd_ afterwards means creation failed.
  CreateWindowExW(styles.ex_style, register_class(WINDOW_CLASS, procedure),
                  widen(definition_.title).c_str(), styles.style, origin.x, origin.y, size.cx,
                  size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) return Error{last_error_text("cannot create window `" + label_ + "`")};

  // When the system placed the window on a monitor of another DPI, the outer size is computed
  // again so the client area keeps the logical size asked for.
  if (dpi_of_window(hwnd_) != dpi) {
    const SIZE fitted =
        outer_size(definition_.inner_size, styles.style, styles.ex_style, dpi_of_window(hwnd_));
    SetWindowPos(hwnd_, nullptr, 0, 0, fitted.cx, fitted.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (definition_.transparent) make_see_through(hwnd_);
  if (!definition_.closable)
    EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  // The application makes the icon handle once and sets the same handle on every window.
  if (const auto& picture = app_.context().default_window_icon) {
    app_.set_window_icon(hwnd_, *picture);
  }
  if (definition_.desktop_layer) attach_desktop_layer(app_.desktop_api(), hwnd_);
  if (definition_.always_on_bottom) {
    // Puts the window at the bottom of the z-order without moving, sizing or activating it.
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Where the window starts is no move.
  const RECT rect = outer_rect(hwnd_);
  last_position_ = PhysicalPosition{rect.left, rect.top};
  // The client size is recorded likewise, so note_geometry() reports a resize only after a real
  // change; the content gets this starting size directly below.
  last_client_ = client_size(hwnd_);

  // The page-call handler holds only a weak reference: the window owns the content, which holds
  // the handler, so a strong reference would keep the window alive through its own content. A call
  // that arrives after the window is gone is answered with an error.
  std::weak_ptr<WebWindow> weak = weak_from_this();
  auto content = app_.web_content_host().create(
      hwnd_, definition_,
      WebContentSite{app_, [weak](wv2::ChannelCall call, wv2::ChannelAnswer answer) {
                       const auto self = weak.lock();
                       if (!self) return answer(Error{"the window is closed"});
                       self->app_.page_call(*self, std::move(call), std::move(answer));
                     }});
  // On failure, the user data is cleared before DestroyWindow so WM_DESTROY does not run
  // destroyed(), which would forget the window in the application and emit destroyed for a window
  // create() reports as never made. std::exchange nulls hwnd_ first.
  if (!content) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(std::exchange(hwnd_, nullptr));
    return Error{content.error()};
  }
  content_ = std::move(content.value());
  // The content gets the starting size here, because note_geometry() compares against last_client_
  // and will not report it.
  content_->resize(last_client_.cx, last_client_.cy);
  return {};
}

LRESULT CALLBACK WebWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries the object passed to CreateWindowExW, and from then on GWLP_USERDATA leads
  // each message to it. Messages before WM_NCCREATE, and those after the user data is cleared, go
  // to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<WebWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT WebWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_WINDOWPOSCHANGED:
      note_geometry();
      break;
    case WM_ACTIVATE:
      // Any activation other than WA_INACTIVE counts as focused. The message still goes on to
      // DefWindowProcW after the break.
      emit({LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::unfocused
                                          : WindowEvent::Kind::focused,
            {}});
      break;
    case WM_GETMINMAXINFO:
      min_max_info(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // lparam holds the window rect the system suggests for the new DPI. Applying it sends
      // WM_WINDOWPOSCHANGED, so the content and the handlers learn the new size through
      // note_geometry() before scale_changed is emitted with the position.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      const RECT rect = outer_rect(hwnd_);
      emit({WindowEvent::Kind::scale_changed, {rect.left, rect.top}});
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the content paints the whole client area
    case WM_CLOSE:
      // Handlers are told first, but the window is destroyed in any case; WM_DESTROY runs
      // destroyed() inside DestroyWindow.
      emit({WindowEvent::Kind::close_requested, {}});
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      destroyed();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void WebWindow::note_geometry() {
  // Compares with the last geometry seen, so WM_WINDOWPOSCHANGED messages for a z-order or show
  // change emit nothing. The move is checked first: a window that is moved and resized at once
  // emits moved and then resized, and both carry the outer position.
  const RECT rect = outer_rect(hwnd_);
  const PhysicalPosition position{rect.left, rect.top};
  if (!last_position_ || *last_position_ != position) {
    last_position_ = position;
    if (content_) content_->moved();
    emit({WindowEvent::Kind::moved, position});
  }
  const SIZE size = client_size(hwnd_);
  if (size.cx != last_client_.cx || size.cy != last_client_.cy) {
    last_client_ = size;
    if (content_) content_->resize(size.cx, size.cy);
    emit({WindowEvent::Kind::resized, position});
  }
}

void WebWindow::min_max_info(MINMAXINFO& info) const {
  // The limits are client sizes in logical pixels, turned into outer sizes with the window's
  // current style and DPI. A limit that is not set keeps the value the system gave.
  const UINT dpi = dpi_of_window(hwnd_);
  const DWORD style = style_of(hwnd_);
  const DWORD ex_style = ex_style_of(hwnd_);
  if (definition_.min_inner_size) {
    const SIZE least = outer_size(*definition_.min_inner_size, style, ex_style, dpi);
    info.ptMinTrackSize = {least.cx, least.cy};
  }
  if (definition_.max_inner_size) {
    const SIZE most = outer_size(*definition_.max_inner_size, style, ex_style, dpi);
    info.ptMaxTrackSize = {most.cx, most.cy};
  }
}

void WebWindow::destroyed() {
  // keep holds the object alive to the end, since forget_window may drop the application's
  // reference. Once hwnd_ is null, every with_window() call answers that the window is closed, and
  // destroyed is the last event emitted.
  const auto keep = shared_from_this();
  content_.reset();
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  app_.forget_window(*this);
  emit({WindowEvent::Kind::destroyed, {}});
}

void WebWindow::emit(const WindowEvent& event) {
  // A handler may add handlers; iterate over what was there.
  const std::vector<WindowEventHandler> handlers = handlers_;
  for (const auto& handler : handlers) handler(event);
}

bool WebWindow::takes_activation() const {
  // Both the definition and the live extended style must allow activation.
  return definition_.focusable && (ex_style_of(hwnd_) & WS_EX_NOACTIVATE) == 0;
}

Status WebWindow::set_inner_size(LogicalSize size) {
  return with_window<Status>([size](HWND hwnd) -> Status {
    // Sizes are checked after rounding: 0.4 rounds to 0 and is refused, while 0.5 rounds to 1 and
    // is accepted.
    if (std::lround(size.width) < 1 || std::lround(size.height) < 1)
      return Error{"invalid window size"};
    // The current style and DPI are used, so a window on another monitor gets the outer size for
    // that monitor's scale.
    const SIZE outer = outer_size(size, style_of(hwnd), ex_style_of(hwnd), dpi_of_window(hwnd));
    if (!SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      return Error{last_error_text("cannot resize the window")};
    }
    return {};
  });
}

Result<PhysicalPosition> WebWindow::outer_position() const {
  return with_window<Result<PhysicalPosition>>([](HWND hwnd) -> Result<PhysicalPosition> {
    const RECT rect = outer_rect(hwnd);
    return PhysicalPosition{rect.left, rect.top};
  });
}

Status WebWindow::set_outer_position(PhysicalPosition position) {
  return with_window<Status>([position](HWND hwnd) -> Status {
    // The position is the outer frame's corner in physical screen pixels; with SWP_NOSIZE, the
    // zero sizes are ignored.
    if (!SetWindowPos(hwnd, nullptr, position.x, position.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      return Error{last_error_text("cannot move the window")};
    }
    return {};
  });
}

Result<double> WebWindow::scale_factor() const {
  return with_window<Result<double>>(
      [](HWND hwnd) -> Result<double> { return scale_of_dpi(dpi_of_window(hwnd)); });
}

Result<std::optional<Monitor>> WebWindow::current_monitor() const {
  return with_window<Result<std::optional<Monitor>>>(
      [](HWND hwnd) -> Result<std::optional<Monitor>> { return monitor_of(hwnd); });
}

Result<std::optional<Monitor>> WebWindow::primary_monitor() const {
  // The window must still be open, although the answer does not depend on it.
  return with_window<Result<std::optional<Monitor>>>(
      [](HWND) -> Result<std::optional<Monitor>> { return win32::primary_monitor(); });
}

Result<std::vector<Monitor>> WebWindow::available_monitors() const {
  return with_window<Result<std::vector<Monitor>>>(
      [](HWND) -> Result<std::vector<Monitor>> { return all_monitors(); });
}

Status WebWindow::show() {
  return with_window<Status>([this](HWND hwnd) -> Status {
    // The window is activated only when the definition asks for focus and the window can take
    // activation; otherwise it is shown without taking the focus.
    const bool activate = definition_.focused && takes_activation();
    ShowWindow(hwnd, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    return {};
  });
}

Status WebWindow::hide() {
  return with_window<Status>([](HWND hwnd) -> Status {
    ShowWindow(hwnd, SW_HIDE);
    return {};
  });
}

Status WebWindow::close() {
  return with_window<Status>([](HWND hwnd) -> Status {
    // SendMessageW runs the WM_CLOSE handling on this thread before returning, so close() answers
    // only after close_requested and destroyed have been emitted.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return {};
  });
}

Status WebWindow::unminimize() {
  return with_window<Status>([](HWND hwnd) -> Status {
    // A window that is not minimized is left as it is.
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    return {};
  });
}

Status WebWindow::set_focus() {
  return with_window<Status>([this](HWND hwnd) -> Status {
    if (!takes_activation()) return {};  // the desktop widget never takes the focus
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    // The foreground rules may refuse; the window then flashes in the
    // taskbar, which is what the system wants.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return {};
  });
}

Result<NativeHandle> WebWindow::native_handle() const {
  return with_window<Result<NativeHandle>>([](HWND hwnd) -> Result<NativeHandle> {
    return NativeHandle{NativeHandle::Kind::win32, hwnd};
  });
}

Result<bool> WebWindow::set_backdrop(bool on) {
  return with_window<Result<bool>>([this, on](HWND hwnd) -> Result<bool> {
    return set_window_backdrop(app_.desktop_api(), hwnd, on);
  });
}

Status WebWindow::on_window_event(WindowEventHandler handler) {
  return with_window<Status>([this, &handler](HWND) -> Status {
    // Handlers are only added on the main thread, where emit() copies and calls them.
    handlers_.push_back(std::move(handler));
    return {};
  });
}

Status WebWindow::start_dragging() {
  // Unlike the other operations, this one reads hwnd_ directly rather than through with_window(),
  // so the caller must already be on the main thread.
  if (hwnd_ == nullptr) return Error{"window `" + label_ + "` is closed"};
  // Posted: the page's call is answered at once and the move loop runs
  // from the message queue, as a press on the caption starts it.
  POINT cursor{};
  GetCursorPos(&cursor);
  // Releasing any mouse capture lets the posted caption press start the system's move loop at the
  // cursor's screen position.
  ReleaseCapture();
  if (!PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y))) {
    return Error{last_error_text("cannot start dragging")};
  }
  return {};
}

void WebWindow::destroy() {
  // DestroyWindow sends WM_DESTROY, so destroyed() runs before this returns; a later call finds
  // hwnd_ null and does nothing.
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void WebWindow::deliver_event(const std::string& event, const nlohmann::json& payload) {
  // Events for a window whose content is gone are dropped.
  if (content_) content_->deliver_event(event, payload);
}

}  // namespace peloryn::shell::win32
