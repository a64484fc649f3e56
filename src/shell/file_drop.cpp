#include "shell/file_drop.h"

#include <gtk/gtk.h>

#include "shell/main_window.h"

namespace {

constexpr const char* kDragDropEvent = "webview://drag-drop";

// One drag in progress over the window: its paths once the data has come.
struct DragState {
  MainWindow* window = nullptr;
  GdkDragContext* context = nullptr;
  std::vector<std::string> paths;
  bool entered = false;
};

Json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }

void emit(MainWindow& window, Json payload) { window.page()->emit(kDragDropEvent, std::move(payload)); }

void on_data_received(GtkWidget*, GdkDragContext* context, int x, int y, GtkSelectionData* data, guint, guint,
                      gpointer self) {
  auto& drag = *static_cast<DragState*>(self);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  std::vector<std::string> list;
  for (gchar** uri = uris; *uri; ++uri) list.emplace_back(*uri);
  g_strfreev(uris);
  drag.context = context;
  drag.paths = paths_from_uri_list(list);
  if (!drag.entered && !drag.paths.empty()) {
    drag.entered = true;
    emit(*drag.window, {{"type", "enter"}, {"paths", drag.paths}, {"position", position_json(x, y)}});
  }
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, int x, int y, guint, gpointer self) {
  auto& drag = *static_cast<DragState*>(self);
  if (drag.context == context && !drag.paths.empty()) deliver_drop(*drag.window, drag.paths, x, y);
  drag = DragState{drag.window};
  return FALSE;  // the web view finishes the drag as usual
}

void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  auto& drag = *static_cast<DragState*>(self);
  if (drag.entered) emit(*drag.window, {{"type", "leave"}, {"paths", Json::array()}});
  // GTK sends a leave before the drop too: the paths stay for it.
  drag.entered = false;
}

}  // namespace

std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    if (uri.empty() || uri.front() == '#') continue;
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) continue;
    paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

void deliver_drop(MainWindow& window, const std::vector<std::string>& paths, int x, int y) {
  emit(window, {{"type", "drop"}, {"paths", paths}, {"position", position_json(x, y)}});
}

void install_file_drop(MainWindow& window) {
  auto* drag = new DragState{&window};
  GtkWidget* view = GTK_WIDGET(window.view());
  // Connected ahead of the web view's own handlers, which still run.
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), drag);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), drag);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), drag);
  g_object_set_data_full(G_OBJECT(view), "quorvane-file-drop", drag,
                         +[](gpointer data) { delete static_cast<DragState*>(data); });
}
