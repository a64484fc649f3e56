// qv-drag-source: drags files onto the window under a point of the X display
// as a file manager does, for the shell's end-to-end tests.
//
//   qv-drag-source X Y FILE...
//
// Shows a small source window at the top left of the screen, presses the
// pointer on it (through the XTEST extension), moves to (X, Y) in steps and
// releases there. Exits 0 when the target took the drop, 1 when it refused
// it, 2 on a usage error and 3 when nothing ended the drag within 15 s.

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kStart = 40;
constexpr int kSteps = 24;

struct Drag {
  std::vector<std::string> uris;
  int x = 0;
  int y = 0;
  int step = 0;
  int status = 3;
};

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void move_pointer(int x, int y) {
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  XFlush(x_display());
}

gboolean next_step(gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  Display* display = x_display();
  if (drag.step == 0) {
    move_pointer(kStart, kStart);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
  } else if (drag.step <= kSteps) {
    const double t = double(drag.step) / kSteps;
    move_pointer(int(kStart + (drag.x - kStart) * t), int(kStart + (drag.y - kStart) * t));
  } else if (drag.step <= kSteps + 5) {
    // Wiggle over the target so that it answers before the release.
    move_pointer(drag.x + (drag.step % 2), drag.y);
  } else {
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return G_SOURCE_REMOVE;
  }
  ++drag.step;
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qv-drag-source X Y FILE...\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  Drag drag;
  drag.x = std::atoi(argv[1]);
  drag.y = std::atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (!uri) {
      std::fprintf(stderr, "qv-drag-source: %s is not an absolute path\n", argv[i]);
      return 2;
    }
    drag.uris.emplace_back(uri);
    g_free(uri);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kStart * 2, kStart * 2);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), source);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data,
                                                           guint, guint, gpointer user) {
    auto& drag = *static_cast<Drag*>(user);
    std::vector<gchar*> uris;
    for (auto& uri : drag.uris) uris.push_back(uri.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
  }), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer user) {
    static_cast<Drag*>(user)->status = gdk_drag_drop_succeeded(context) ? 0 : 1;
    gtk_main_quit();
  }), &drag);
  gtk_widget_show_all(window);

  g_timeout_add(500, [](gpointer data) -> gboolean {
    g_timeout_add(30, next_step, data);
    return G_SOURCE_REMOVE;
  }, &drag);
  g_timeout_add(15000, [](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  return drag.status;
}
