// A drag source for the end-to-end tests: a small window at a given place
// that offers one link when dragged from, as a browser's address bar or a
// file manager does, and tells on its standard output what became of it.
//   drag_source <x> <y> <link>
// Prints "ready", "drag began", then "data asked" whenever a drop target asks for the
// link, and finally "drag ended" once the drag is over, dropped or not.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string offered;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void give_data(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  say("data asked");
  if (info == 0) {
    const std::string list = offered + "\r\n";
    gchar* uris[] = {const_cast<gchar*>(offered.c_str()), nullptr};
    if (!gtk_selection_data_set_uris(data, uris)) {
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                             reinterpret_cast<const guchar*>(list.c_str()),
                             static_cast<gint>(list.size()));
    }
  } else {
    gtk_selection_data_set_text(data, offered.c_str(), -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: drag_source <x> <y> <link>\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  offered = argv[3];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("link"));

  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0},
                              {const_cast<gchar*>("_NETSCAPE_URL"), 0, 1},
                              {const_cast<gchar*>("text/plain"), 0, 2}};
  gtk_drag_source_set(
      box, GDK_BUTTON1_MASK, targets, 3,
      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  g_signal_connect(box, "drag-data-get", G_CALLBACK(give_data), nullptr);
  g_signal_connect(box, "drag-begin",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag began"); }),
                   nullptr);
  g_signal_connect(box, "drag-end",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag ended"); }),
                   nullptr);
  g_signal_connect(window, "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     say("ready");
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
