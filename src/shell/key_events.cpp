#include "shell/key_events.h"

namespace {

// Runs before the web view's own handler (the key signals run their class
// handler last), so WebKit only ever sees the rewritten key.
gboolean rewrite_left_tab(GtkWidget*, GdkEventKey* event, gpointer) {
  if (event->keyval == GDK_KEY_ISO_Left_Tab) event->keyval = GDK_KEY_Tab;
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void install_key_normalisation(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(rewrite_left_tab), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(rewrite_left_tab), nullptr);
}
