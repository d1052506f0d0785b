/*
 * Builds one desktop application for the whole test run from a test context whose assets are read
 * from source-tree folders, and records what the program's side sees into one shared Observed
 * value. The command handler, the setup hook and the second-launch hook write into observed(), and
 * tests read it after driving a page. app() builds and starts the application on first use and
 * keeps it in a function-local slot. spin_until pumps the default GLib main context, and page_eval
 * and wait_for_test_page depend on that pumping to see their asynchronous results.
 */
#include "harness.h"

#include <gdk/gdkx.h>
#undef Status  // Xlib's macro would take the result type's name
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "config/app_config.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/commands.h"

namespace peloryn::shell::gtk::test {

namespace {

// Built once on first call. The roots are searched in order, so a file under the tests' pages
// folder shadows a source file with the same relative key.
const std::vector<std::filesystem::path>& asset_roots() {
  static const std::vector<std::filesystem::path> roots = {
      std::filesystem::path(PELORYN_SOURCE_DIR) / "shell/tests/gtk/pages",
      std::filesystem::path(PELORYN_SOURCE_DIR) / "src"};
  return roots;
}

std::string content_type_of(const std::string& path) {
  // Lookup is by suffix, first match in table order. An unknown suffix such as ".png" gives an
  // empty type.
  static const std::vector<std::pair<std::string, std::string>> kinds = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".woff2", "font/woff2"},   {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},         {".txt", "text/plain"}};
  for (const auto& [extension, type] : kinds) {
    if (path.ends_with(extension)) return type;
  }
  return "";
}

// The same lookup shape as the embedded asset table: a key such as
// "/js/core.js" in, bytes and type out; nothing outside the roots.
std::optional<Asset> lookup_file(std::string_view key) {
  // Rejects keys shorter than two characters, keys without a leading slash, and any key containing
  // "..". So "/" alone and "/../x" both give no asset.
  if (key.size() < 2 || key.front() != '/' || key.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  for (const auto& root : asset_roots()) {
    // The leading slash is dropped before joining, so "/js/core.js" becomes root/"js/core.js".
    const std::filesystem::path file = root / std::string(key.substr(1));
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened under this root falls through to the next root, and no asset is
    // returned after the last one.
    if (!in) continue;
    Asset asset;
    asset.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The type comes from the key, not from the resolved file, so one key gets the same type from
    // either root.
    asset.content_type = content_type_of(std::string(key));
    return asset;
  }
  return std::nullopt;
}

// The program's own widget window, desktop layer and all.
WindowDefinition widget_definition() { return ::peloryn::widget_window_definition(); }

// All 256 pixels of the 16 by 16 icon get the same four RGBA bytes, 1024 bytes in all.
Icon gold_icon() {
  Icon icon{16, 16, {}};
  for (int i = 0; i < 16 * 16; ++i) icon.rgba.insert(icon.rgba.end(), {0xe8, 0xc3, 0x6a, 0xff});
  return icon;
}

// Each call is recorded before dispatch, and the record is popped again when no name matches.
// observed() therefore lists only calls the handler accepted, and false reports the name as
// unhandled.
bool handle_command(App& app, CommandCall& call) {
  // Kept without its responder: the answer's lifetime is the command's own.
  CommandCall seen = call;
  seen.responder.reset();
  observed().calls.push_back(std::move(seen));
  // calls and calls_on_main_thread grow and shrink together, so index i of each describes the same
  // call.
  observed().calls_on_main_thread.push_back(app.is_main_thread());
  if (call.name == "echo") {
    call.responder->resolve(call.args);
    return true;
  }
  if (call.name == "echo_later") {  // answered from a worker thread
    // The responder and args are captured by value, so the task can answer after this handler has
    // returned. The answer then comes from a pool thread.
    app.tasks().spawn([responder = call.responder, args = call.args] { responder->resolve(args); });
    return true;
  }
  if (call.name == "slow_echo") {  // answered from a worker after a while; the call ends there
    app.tasks().spawn([call] {
      // "ms" defaults to 0 when absent, so {"ms": 50} delays the answer by 50 ms and an empty
      // object answers at once.
      const auto pause = call.args.value("ms", 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      call.responder->resolve(call.args);
    });
    return true;
  }
  if (call.name == "slow_text") {  // JSON text, passed to the page as it is
    app.tasks().spawn([call] {
      std::this_thread::sleep_for(std::chrono::milliseconds(call.args.value("ms", 0)));
      // "text" defaults to the string "null", so the page gets a JSON null when no text is given.
      call.responder->resolve_text(JsonText{call.args.value("text", std::string("null"))});
    });
    return true;
  }
  if (call.name == "never_answered") {  // the call is dropped on a worker unanswered
    // The task only sleeps. The captured call, responder included, goes away on the worker without
    // any answer.
    app.tasks().spawn([call] {
      std::this_thread::sleep_for(std::chrono::milliseconds(call.args.value("ms", 0)));
    });
    return true;
  }
  if (call.name == "fail") {
    // Rejects with a fixed message, so tests can match the exact text.
    call.responder->reject("month");
    return true;
  }
  // Undo the two pushes above, since an unknown name is not one of the handler's calls.
  observed().calls.pop_back();
  observed().calls_on_main_thread.pop_back();
  return false;
}

// Holds the single application for the run. app() fills it on first use.
std::unique_ptr<App>& app_slot() {
  static std::unique_ptr<App> held;
  return held;
}

}  // namespace

Observed& observed() {
  // Function-local static, so the hooks here and the tests share one Observed.
  static Observed value;
  return value;
}

std::string test_policy() { return ::peloryn::content_security_policy(); }

AppContext test_context() {
  AppContext context;
  context.identifier = IDENTIFIER;
  context.product_name = "Peloryn";
  context.version = "0.1.7";
  context.windows = {widget_definition()};
  context.content_security_policy = test_policy();
  context.assets = lookup_file;
  // Grants an operation only when the label is "widget" or "setup" and the operation is in the
  // fixed set. "window:close" from "widget" passes, while the same operation from any other label
  // fails. std::less<> lets string_view look up the set without building a string.
  context.permits = [](std::string_view label, std::string_view operation) {
    static const std::set<std::string, std::less<>> granted = {
        "window:start_dragging", "window:close",   "event:listen", "event:unlisten", "event:emit",
        "opener:open_url",       "process:restart"};
    return (label == "widget" || label == "setup") && granted.count(operation) > 0;
  };
  context.may_open_url = [](std::string_view label, std::string_view url) {
    // The required trailing slash means the bare base URL is refused, as is a URL that only
    // extends the port's digits.
    return (label == "widget" || label == "setup") && url.starts_with(std::string(BASE_URL) + "/");
  };
  context.default_window_icon = gold_icon();
  return context;
}

// Registers the same facilities as the program, through the default backend. A failed build gives
// nullptr.
std::unique_ptr<App> build_app() {
  Builder builder(default_backend());
  builder
      .single_instance([](App& app, std::vector<std::string> args, std::string cwd) {
        // Each hand-over appends one entry to handover_args and one to handover_cwds, so the two
        // pair by index.
        observed().handover_on_main_thread = app.is_main_thread();
        observed().handover_args.push_back(std::move(args));
        observed().handover_cwds.push_back(std::move(cwd));
      })
      .notifications()
      .autostart({"--autostart"})
      .opener()
      .process()
      .commands(handle_command)
      .setup([](App& app) -> Status {
        observed().setup_ran = true;
        // Records whether the configured widget window already exists when the setup hook runs.
        observed().setup_saw_widget = app.window("widget") != nullptr;
        observed().setup_on_main_thread = app.is_main_thread();
        return {};
      });
  auto built = builder.build(test_context());
  if (!built) return nullptr;
  return std::move(built.value());
}

GtkApp& app() {
  auto& held = app_slot();
  // Builds and starts only once. Later calls return the held application without starting it
  // again, and the cast relies on the default backend producing a GtkApp.
  if (!held) {
    held = build_app();
    // A failed build ends the whole test program, since no test can proceed without the
    // application.
    if (!held) std::abort();
    static_cast<GtkApp&>(*held).start();
  }
  return static_cast<GtkApp&>(*held);
}

// done is checked before each iteration, so a condition that already holds returns true without
// touching the loop. The deadline is only read between iterations.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Wakes the blocking iteration at least every 20 ms.
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // The timer is removed after every pass. Otherwise, when another source woke the iteration
    // first, unused timers would pile up on the context.
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  return true;
}

void spin_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  // The timeout is twice the wanted time, so the clock condition always ends the spin first.
  // spin_for(100ms) spins about 100 ms against a 200 ms limit.
  spin_until([until] { return std::chrono::steady_clock::now() >= until; }, time * 2);
}

Result<nlohmann::json> page_eval(WebWindow& window, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::optional<std::string> json;
    std::string error;
  } outcome;
  // The callback writes into the Outcome on this frame through its data pointer. Only spinning the
  // default main context lets that callback run.
  webkit_web_view_call_async_javascript_function(
      window.web_view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr,
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto& out = *static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          out.error = error != nullptr ? error->message : "no value";
          g_clear_error(&error);
        } else {
          // undefined has no JSON form and is mapped to "null", so a body without a return
          // statement yields a JSON null.
          if (jsc_value_is_undefined(value)) {
            out.json = "null";
          } else {
            char* text = jsc_value_to_json(value, 0);
            out.json = text != nullptr ? text : "null";
            g_free(text);
          }
          g_object_unref(value);
        }
        out.done = true;
      },
      &outcome);
  if (!spin_until([&outcome] { return outcome.done; })) return Error{"page_eval timed out"};
  // No JSON text means the call failed. The error is then the exception's message, or "no value"
  // when GLib gave no error.
  if (!outcome.json) return Error{outcome.error};
  return nlohmann::json::parse(*outcome.json);
}

bool wait_for_test_page(WebWindow& window) {
  return spin_until([&window] {
    // The optional chaining makes a missing testPage answer false instead of throwing. An
    // evaluation error also counts as not ready, and spin_until asks again.
    auto ready = page_eval(window, "return window.testPage?.listening === true;");
    return ready && ready.value() == true;
  });
}

std::string run_command(const std::string& command_line, int* status) {
  gchar* out = nullptr;
  gint wait_status = 0;
  GError* error = nullptr;
  // GLib splits the command line shell-style but starts no shell. Only standard output is
  // captured, and standard error is not redirected.
  if (!g_spawn_command_line_sync(command_line.c_str(), &out, nullptr, &wait_status, &error)) {
    g_clear_error(&error);
    if (status != nullptr) *status = -1;
    return "";
  }
  // The status is the exit code after a normal exit, and -1 after death by a signal or a failed
  // spawn.
  if (status != nullptr) *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  std::string text = out != nullptr ? out : "";
  g_free(out);
  return text;
}

unsigned long x_window_id(WebWindow& window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
  // Gives 0 while the GTK window has no GDK window, that is, before it is realized.
  return native == nullptr ? 0 : gdk_x11_window_get_xid(native);
}

}  // namespace peloryn::shell::gtk::test
