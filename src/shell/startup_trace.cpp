/*
 * Prints timing marks to stderr, from the program itself and from the page's script messages, when
 * tracing is switched on. Both kinds end in mark_at, which prints one line and flushes it.
 */
#include "shell/startup_trace.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void on_page_mark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_array(value)) return;
  JSCValue* name = jsc_value_object_get_property_at_index(value, 0);
  JSCValue* at = jsc_value_object_get_property_at_index(value, 1);
  if (jsc_value_is_string(name) && jsc_value_is_number(at)) {
    char* text = jsc_value_to_string(name);
    static_cast<const StartupTrace*>(self)->mark_at(text, jsc_value_to_double(at));
    g_free(text);
  }
  // Each element came with a reference of its own, released here even when the pair had the wrong
  // types; value is borrowed and is not.
  g_object_unref(name);
  g_object_unref(at);
}

}  // namespace

StartupTrace StartupTrace::from_environment() {
  const char* value = std::getenv("QV_STARTUP_TRACE");
  return StartupTrace(value && std::string_view(value) == "1");
}

void StartupTrace::mark(std::string_view name) const {
  // GLib gives microseconds: 1700000000123456 becomes 1700000000123.456 ms.
  if (enabled_) mark_at(name, static_cast<double>(g_get_real_time()) / 1000.0);
}

void StartupTrace::mark_at(std::string_view name, double wall_ms) const {
  if (!enabled_) return;
  std::fprintf(stderr, "quorvane-pdf startup: %.*s %.3f\n", static_cast<int>(name.size()), name.data(), wall_ms);
  std::fflush(stderr);
}

void StartupTrace::listen_to_page(WebKitUserContentManager* content) const {
  if (!enabled_) return;
  webkit_user_content_manager_register_script_message_handler(content, kStartupTraceHandler);
  const std::string signal = std::string("script-message-received::") + kStartupTraceHandler;
  // The signal keeps the bare address of this object, so it must neither move nor be destroyed
  // while the content manager can still deliver messages.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_page_mark), const_cast<StartupTrace*>(this));
}
