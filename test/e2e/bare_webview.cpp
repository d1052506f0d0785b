// The yardstick of scripts/measure.sh: one plain GTK window with one WebKit
// view showing the widget page from the front-end folder, served through a
// custom scheme as the program serves it, and nothing else.
//   bare_webview <front-end folder>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

// Any path holding "..", even a name like "a..b.js", is refused before a file is read; everything
// else is looked up under the folder passed at registration.
void serve_file(WebKitURISchemeRequest* request, gpointer folder) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  gchar* file = g_build_filename(static_cast<const char*>(folder), path.c_str(), nullptr);
  gchar* bytes = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (path.find("..") != std::string::npos || !g_file_get_contents(file, &bytes, &length, &error)) {
    // Whatever made the read fail, the page always sees the same not-found error, and the read's
    // own error is only freed.
    GError* missing = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, missing);
    g_error_free(missing);
    if (error != nullptr) g_error_free(error);
    g_free(file);
    return;
  }
  // No data is passed, so the type comes from the file name alone, for example from the ".js" of
  // "app.js".
  gchar* type = g_content_type_guess(file, nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(type);
  // The stream takes the bytes and frees them with g_free once done, so they are not freed here.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime);
  g_object_unref(stream);
  g_free(mime);
  g_free(type);
  g_free(file);
}

}  // namespace

int main(int argc, char** argv) {
  // gtk_init first removes GTK's own options from argv, so the count of two is the program name
  // and the folder.
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: bare_webview <front-end folder>\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // argv[1] lasts as long as the program, so no destroy function is given for it.
  webkit_web_context_register_uri_scheme(context, "bare", serve_file, argv[1], nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  // Automation only for the measurement's driver, as in the program.
  const bool automation = g_strcmp0(g_getenv("PELORYN_AUTOMATION"), "1") == 0;
  webkit_web_context_set_automation_allowed(context, automation);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 272, 96);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (automation) {
    // When the driver starts a session, each view it asks for is answered with this one shown
    // view, so it drives the visible window rather than a new one.
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer shown) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer held) {
                                          return WEBKIT_WEB_VIEW(held);
                                        }),
                                        shown);
                     }),
                     view);
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  // The context is released only after the main loop has ended.
  g_object_unref(context);
  return 0;
}
