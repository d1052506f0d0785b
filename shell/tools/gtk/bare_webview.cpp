// The yardstick of scripts/measure.sh: one plain GTK window with one WebKit
// view showing the widget page from the front-end folder, served through a
// custom scheme as the program serves it, doing the page's usual work with
// the least the program adds: a frozen page bridge that answers the start
// calls from fixed JSON files, the backend's own media-source shim and its
// choice of how views draw.
//   bare_webview [--page=PAGE] [--size=WxH] [--transparent] [--echo=FILE]
//                <front-end folder> <answers folder>
// The answers folder holds get_settings.json, app_info.json and one
// times-YYYY-MM.json per month document. --page shows another page of the
// folder (the rest measurement's static page), --size gives the window's
// size and --transparent the widget window's visual and clear background.
// --echo answers every message to the page's "echo" handler as the
// program's bridge answers a command: "v" and the file's JSON text, with
// its characters beyond ASCII escaped; the city-index benchmark's measure
// of what the engine alone costs to carry an answer to the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ascii_json.h"
#include "bridge_script.h"
#include "rendering.h"

namespace {

// The program's policy, less the script hashes the widget page needs none of.
constexpr const char* POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; media-src 'self' blob:; connect-src 'self'";

// Every answer is a fresh copy, as the program's JSON replies are; any other
// command succeeds with null, and events are never sent.
constexpr const char* BRIDGE_BODY = R"JS(
  const invoke = (command, args) => {
    if (command === 'get_times') {
      const doc = months[args?.month];
      return doc === undefined ? Promise.reject('no month document') : Promise.resolve(structuredClone(doc));
    }
    const answer = answers[command];
    return Promise.resolve(answer === undefined ? null : structuredClone(answer));
  };
  const listen = (event, handler) => typeof handler === 'function'
    ? Promise.resolve(() => {}) : Promise.reject('listen needs a handler function');
  const ownWindow = Object.freeze({
    label: 'widget',
    startDragging: () => Promise.resolve(null),
    close: () => Promise.resolve(null),
  });
  Object.defineProperty(globalThis, '__PELORYN__', {
    value: Object.freeze({ invoke, listen, window: ownWindow }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

std::string read_text(const std::string& folder, const char* name) {
  gchar* file = g_build_filename(folder.c_str(), name, nullptr);
  gchar* bytes = nullptr;
  std::string text = "null";
  if (g_file_get_contents(file, &bytes, nullptr, nullptr)) text = bytes;
  g_free(bytes);
  g_free(file);
  return text;
}

// JSON text is a JavaScript expression, so the files go in as they stand.
std::string bridge_script(const std::string& folder) {
  std::string script = "(() => {\n  'use strict';\n  const answers = { get_settings: " +
                       read_text(folder, "get_settings.json") +
                       ", app_info: " + read_text(folder, "app_info.json") +
                       " };\n  const months = {";
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      const std::string entry = name;
      if (entry.rfind("times-", 0) != 0 || entry.size() != 18) continue;
      script += "\n    '" + entry.substr(6, 7) + "': " + read_text(folder, name) + ",";
    }
    g_dir_close(dir);
  }
  return script + "\n  };" + BRIDGE_BODY;
}

void add_script(WebKitUserContentManager* manager, const char* source) {
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void finish(WebKitURISchemeRequest* request, GBytes* body, guint status, const char* mime) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime);
  soup_message_headers_append(headers, "Content-Security-Policy", POLICY);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_file(WebKitURISchemeRequest* request, gpointer folder) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  gchar* file = g_build_filename(static_cast<const char*>(folder), path.c_str(), nullptr);
  gchar* bytes = nullptr;
  gsize length = 0;
  if (path.find("..") != std::string::npos ||
      !g_file_get_contents(file, &bytes, &length, nullptr)) {
    GBytes* empty = g_bytes_new(nullptr, 0);
    finish(request, empty, 404, "text/plain");
    g_bytes_unref(empty);
    g_free(file);
    return;
  }
  gchar* type = g_content_type_guess(file, nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(type);
  GBytes* body = g_bytes_new_take(bytes, length);
  finish(request, body, 200, mime);
  g_bytes_unref(body);
  g_free(mime);
  g_free(type);
  g_free(file);
}

// The echo's one answer, made once, read by the engine from its own bytes.
gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer answer) {
  JSCValue* value =
      jsc_value_new_string_from_bytes(jsc_value_get_context(message), static_cast<GBytes*>(answer));
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

GBytes* echo_answer(const char* file) {
  gchar* bytes = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file, &bytes, &length, nullptr)) return nullptr;
  auto text = std::make_unique<std::string>(
      "v" + peloryn::shell::gtk::ascii_json(std::string_view(bytes, length)));
  g_free(bytes);
  const std::string& kept = *text;
  return g_bytes_new_with_free_func(
      kept.data(), kept.size(),
      [](gpointer held) { std::unique_ptr<std::string>(static_cast<std::string*>(held)); },
      text.release());
}

struct Options {
  gchar* page = nullptr;
  gchar* size = nullptr;
  gchar* echo = nullptr;
  gboolean transparent = FALSE;
  int width = 272;
  int height = 96;
  ~Options() {
    g_free(page);
    g_free(size);
    g_free(echo);
  }
};

bool parse_options(int& argc, char**& argv, Options& options) {
  const GOptionEntry entries[] = {
      {"page", 0, 0, G_OPTION_ARG_STRING, &options.page, "page of the folder to show", "PAGE"},
      {"size", 0, 0, G_OPTION_ARG_STRING, &options.size, "window size", "WxH"},
      {"transparent", 0, 0, G_OPTION_ARG_NONE, &options.transparent, "RGBA visual, clear page",
       nullptr},
      {"echo", 0, 0, G_OPTION_ARG_FILENAME, &options.echo, "answer of the echo handler", "FILE"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argv, "<front-end folder> <answers folder>", entries, nullptr,
                          &error)) {
    g_printerr("%s\n", error != nullptr ? error->message : "cannot start GTK");
    g_clear_error(&error);
    return false;
  }
  if (options.size != nullptr &&
      (std::sscanf(options.size, "%dx%d", &options.width, &options.height) != 2 ||
       options.width < 1 || options.height < 1)) {
    g_printerr("--size wants WIDTHxHEIGHT\n");
    return false;
  }
  return argc == 3;
}

// As the program's transparent windows are made.
void make_transparent(GtkWidget* window, WebKitWebView* view) {
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    g_printerr(
        "usage: bare_webview [--page=PAGE] [--size=WxH] [--transparent] [--echo=FILE] "
        "<front-end folder> <answers folder>\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bare", serve_file, argv[1], nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  // Automation only for the measurement's driver, as in the program.
  const bool automation = g_strcmp0(g_getenv("PELORYN_AUTOMATION"), "1") == 0;
  webkit_web_context_set_automation_allowed(context, automation);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, bridge_script(argv[2]).c_str());
  add_script(manager, std::string(peloryn::shell::gtk::media_source_script()).c_str());
  GBytes* echo = nullptr;
  if (options.echo != nullptr) {
    echo = echo_answer(options.echo);
    if (echo == nullptr) {
      g_printerr("cannot read %s\n", options.echo);
      return 2;
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "echo",
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::echo", G_CALLBACK(on_echo),
                     echo);
  }
  // The program lets the page's sounds start without a gesture.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  GtkWidget* view = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
      "website-policies", policies, "is-controlled-by-automation", automation, nullptr));
  g_object_unref(policies);
  g_object_unref(manager);
  // The program's choice of how views draw (see rendering.h).
  peloryn::shell::gtk::apply_rendering_policy(WEBKIT_WEB_VIEW(view));
  if (options.transparent) make_transparent(window, WEBKIT_WEB_VIEW(view));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (automation) {
    g_signal_connect(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer shown) {
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer held) {
                             return WEBKIT_WEB_VIEW(held);
                           }),
                           shown);
        }),
        view);
  }
  const std::string page = options.page != nullptr ? options.page : "index.html";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("bare://localhost/" + page).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  if (echo != nullptr) g_bytes_unref(echo);
  g_object_unref(context);
  return 0;
}
