/*
 * Takes over drags of files from other programs ahead of the web view's own handling and reports
 * them to the page as events. Motion announces the drag and accepts it, a drop asks for the URI
 * list, and the data that arrives in answer becomes local paths. A leave is announced from an idle
 * callback, which a following motion or drop cancels. The handlers share one DropState, and drags
 * that fail is_file_drag pass through to the web view.
 */
#include "shell/file_drop.h"

#include "shell/main_window.h"

namespace {

struct DropState {
  MainWindow* window = nullptr;
  bool inside = false;
  // Zero when no leave is waiting. The callback clears it too, so g_source_remove never gets the
  // id of a finished source.
  guint pending_leave = 0;  // idle source
  // Set from the drop until its data arrives, so on_data leaves alone data that no drop asked for.
  bool dropping = false;
  double x = 0;
  double y = 0;
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program that offers files.
bool is_file_drag(GdkDragContext* context) {
  // GTK knows a source widget only for drags begun in this process, such as those from the page.
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

Json position(const DropState& state) { return {{"x", state.x}, {"y", state.y}}; }

gboolean on_motion(GtkWidget*, GdkDragContext* context, int x, int y, guint time, gpointer data) {
  auto& state = *static_cast<DropState*>(data);
  if (!is_file_drag(context)) return FALSE;
  state.x = x;
  state.y = y;
  if (state.pending_leave) {
    g_source_remove(state.pending_leave);
    state.pending_leave = 0;
  }
  if (!state.inside) {
    state.inside = true;
    state.window->page()->emit("window://drag-enter", {{"position", position(state)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // TRUE ends the emission, so the web view's default handler does not see the motion.
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto& state = *static_cast<DropState*>(data);
  if (!is_file_drag(context)) return;
  // This signal has no return value to claim it with, so its emission is stopped by name.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK also leaves just before a drop: the page hears of the leave only when
  // no drop follows.
  state.inside = false;
  if (state.pending_leave) return;
  state.pending_leave = g_idle_add([](gpointer data) -> gboolean {
    auto& state = *static_cast<DropState*>(data);
    state.pending_leave = 0;
    state.window->page()->emit("window://drag-leave", nullptr);
    return G_SOURCE_REMOVE;
  }, &state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data) {
  auto& state = *static_cast<DropState*>(data);
  if (!is_file_drag(context)) return FALSE;
  state.x = x;
  state.y = y;
  state.dropping = true;
  state.inside = false;
  if (state.pending_leave) {
    g_source_remove(state.pending_leave);
    state.pending_leave = 0;
  }
  // The answer comes through drag-data-received, where on_data finishes the drag.
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto& state = *static_cast<DropState*>(data);
  if (!state.dropping || !is_file_drag(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  state.dropping = false;
  Json paths = Json::array();
  // Null when the selection holds no URIs; the page then still gets its drop, with an empty path
  // list.
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri; ++uri) {
      // Local files only; other addresses name nothing the program can open.
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.push_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  // Success without deletion: the source keeps its files.
  gtk_drag_finish(context, TRUE, FALSE, time);
  state.window->page()->emit("window://drag-drop", {{"paths", std::move(paths)}, {"position", position(state)}});
}

}  // namespace

void install_file_drop(MainWindow& window) {
  // Lives as long as the view: freed with the last of its handlers.
  auto* state = new DropState{&window};
  GtkWidget* view = GTK_WIDGET(window.view());
  g_signal_connect_data(view, "drag-motion", G_CALLBACK(on_motion), state,
                        [](gpointer data, GClosure*) {
                          auto* state = static_cast<DropState*>(data);
                          // A leave still waiting would otherwise run on the deleted state.
                          if (state->pending_leave) g_source_remove(state->pending_leave);
                          delete state;
                        },
                        GConnectFlags(0));
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}
