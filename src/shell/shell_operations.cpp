/*
 * Answers the operations a page asks of the shell: dialogs, opening a URL, window state and
 * geometry, close events, saved window state and application identity. run_shell_operation checks
 * the permission list, finds the name in a fixed table and hands that handler an ArgReader and the
 * reply. A handler that takes arguments reads them first and rejects the reply if the reader holds
 * a fault, so bad input shows and changes nothing. The dialog handlers move the reply into a
 * callback that answers later; the others answer before they return.
 */
#include "shell/shell_operations.h"

#include <memory>

#include "commands/arg_reader.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/shell_app.h"

namespace {

// The one event name that has an effect in event_listen and event_unlisten; other names are
// acknowledged and nothing more happens.
constexpr std::string_view kCloseRequestedEvent = "window://close-requested";

using Operation = void (*)(MainWindow& window, ArgReader& args, ReplyHandle& reply);

// Reads "filters": [{"name": text, "extensions": [text]}].
std::vector<FileFilter> read_filters(ArgReader& args) {
  std::vector<FileFilter> filters;
  const Json* raw = args.raw("filters");
  // A missing key and an explicit null both mean "no filters" and are not faults.
  if (!raw || raw->is_null()) return filters;
  // Records the fault and still returns a list, so the reading goes on and the handler's args.ok()
  // check is what stops the operation.
  const auto bad = [&] {
    args.fail("filters", invalid_type(*raw, "a list of {name, extensions}"));
    return std::vector<FileFilter>{};
  };
  if (!raw->is_array()) return bad();
  for (const auto& entry : *raw) {
    // The order of the tests matters: an entry is indexed by a key only once it is known to be an
    // object that holds the key.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("extensions") || !entry["extensions"].is_array()) {
      return bad();
    }
    FileFilter filter{entry["name"].get<std::string>(), {}};
    for (const auto& extension : entry["extensions"]) {
      // One wrong extension discards the whole list, with the filters already read. For example
      // {"name": "PDF", "extensions": ["pdf", 7]} gives a fault and no filters, while an empty
      // extensions array is accepted.
      if (!extension.is_string()) return bad();
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Reads what the open and save dialogs have in common. For a save dialog "multiple" and
// "directory" are not read at all, so they keep the defaults of FileDialogOptions. The result may
// be incomplete after a fault, so callers check args.ok() before using it.
FileDialogOptions read_file_dialog_options(ArgReader& args, bool opening) {
  FileDialogOptions options;
  options.title = args.optional<std::string>("title");
  options.default_path = args.optional<std::string>("defaultPath");
  options.filters = read_filters(args);
  if (opening) {
    options.multiple = args.optional<bool>("multiple").value_or(false);
    options.directory = args.optional<bool>("directory").value_or(false);
  }
  return options;
}

// The reply of a dialog is shared with its callback, which may never run if
// the window goes away first; then the reply answers "CANCELLED" when the
// callback is dropped.
std::shared_ptr<ReplyHandle> share(ReplyHandle& reply) { return std::make_shared<ReplyHandle>(std::move(reply)); }

void dialog_open(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto options = read_file_dialog_options(args, true);
  if (!args.ok()) return args.reject(std::move(reply));
  // share moves the reply out of the caller's handle, so after this line only the callback can
  // answer it.
  show_open_dialog(window.window(), options, [reply = share(reply)](Json answer) { reply->ok(std::move(answer)); });
}

void dialog_save(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto options = read_file_dialog_options(args, false);
  if (!args.ok()) return args.reject(std::move(reply));
  show_save_dialog(window.window(), options, [reply = share(reply)](Json answer) { reply->ok(std::move(answer)); });
}

// Only "message" is required. A missing kind becomes "info" and a missing OK label "OK", while
// title and cancel label stay unset when the page leaves them out.
void dialog_message(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  MessageBoxOptions options;
  options.message = args.required<std::string>("message");
  options.title = args.optional<std::string>("title");
  options.kind = args.optional<std::string>("kind").value_or("info");
  options.ok_label = args.optional<std::string>("okLabel").value_or("OK");
  options.cancel_label = args.optional<std::string>("cancelLabel");
  if (!args.ok()) return args.reject(std::move(reply));
  show_message_box(window.window(), options, [reply = share(reply)](bool ok) { reply->ok(ok); });
}

void opener_open_url(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto url = args.required<std::string>("url");
  if (!args.ok()) return args.reject(std::move(reply));
  // The scheme check comes before the system sees the URL. A refused URL is well-formed as an
  // argument, so it answers a plain text of its own instead of going through args.reject.
  if (!is_openable_url(url)) return reply.text_error("the URL opener accepts only http, https and mailto URLs");
  auto opened = open_url_with_system(window.window(), url);
  if (!opened) return reply.text_error(opened.error().message);
  reply.ok(nullptr);
}

// GDK's state flags for the window, or 0 while the widget is not realized and has no GdkWindow.
// Queries built on this then answer false instead of failing.
GdkWindowState window_flags(MainWindow& window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window()));
  return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
}

Json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
Json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }

void window_title(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  const char* title = gtk_window_get_title(window.window());
  // GTK gives null for a window that has no title; the page gets an empty string.
  reply.ok(title ? title : "");
}

void window_set_title(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto title = args.required<std::string>("title");
  if (!args.ok()) return args.reject(std::move(reply));
  gtk_window_set_title(window.window(), title.c_str());
  reply.ok(nullptr);
}

void window_is_fullscreen(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(window_flags(window) & GDK_WINDOW_STATE_FULLSCREEN));
}

// GTK passes this to the window manager as a request that may take effect later or not at all. The
// null reply says that it was asked for, so is_fullscreen straight afterwards can still give the
// earlier state.
void window_set_fullscreen(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto value = args.required<bool>("value");
  if (!args.ok()) return args.reject(std::move(reply));
  if (value) gtk_window_fullscreen(window.window());
  else gtk_window_unfullscreen(window.window());
  reply.ok(nullptr);
}

void window_is_maximized(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(gtk_window_is_maximized(window.window())));
}

// Picks the direction from the state at the time of the call. Two operation names in kOperations
// lead here.
void window_toggle_maximize(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  if (gtk_window_is_maximized(window.window())) gtk_window_unmaximize(window.window());
  else gtk_window_maximize(window.window());
  reply.ok(nullptr);
}

void window_minimize(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  gtk_window_iconify(window.window());
  reply.ok(nullptr);
}

void window_is_minimized(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(window_flags(window) & GDK_WINDOW_STATE_ICONIFIED));
}

// Reports GTK's visible flag, which minimizing does not clear: a minimized window still answers
// true here, and is_minimized tells the two apart.
void window_is_visible(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(gtk_widget_get_visible(GTK_WIDGET(window.window()))));
}

void window_is_focused(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(gtk_window_is_active(window.window())));
}

void window_is_decorated(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(gtk_window_get_decorated(window.window())));
}

void window_is_resizable(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(bool(gtk_window_get_resizable(window.window())));
}

// GTK measures in logical pixels, while the page is answered in device pixels. A 1320 by 880
// window at scale factor 2 answers 2640 by 1760.
void window_inner_size(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window.window(), &width, &height);
  reply.ok(size_json(width * scale, height * scale));
}

void window_outer_size(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window()));
  // Zeroed because it is the answer when there is no GdkWindow yet: the size is then 0 by 0.
  // Otherwise the extents include the window manager's frame, which the inner size leaves out.
  GdkRectangle frame{};
  if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
  reply.ok(size_json(frame.width * scale, frame.height * scale));
}

void window_inner_position(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window()));
  int x = 0;
  int y = 0;
  // The origin is the top left of the content area in root window coordinates, without the title
  // bar; it stays 0, 0 while there is no GdkWindow.
  if (gdk_window) gdk_window_get_origin(gdk_window, &x, &y);
  reply.ok(position_json(x * scale, y * scale));
}

void window_outer_position(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
  int x = 0;
  int y = 0;
  // With GTK's default north-west gravity this is the corner of the frame, where the window
  // manager reports one, so it can differ from the inner position by the title bar and border.
  gtk_window_get_position(window.window(), &x, &y);
  reply.ok(position_json(x * scale, y * scale));
}

void window_scale_factor(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(gtk_widget_get_scale_factor(GTK_WIDGET(window.window())));
}

void window_start_dragging(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  // Moves the window with the pointer button that is down now.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.window()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The coordinates stay in GDK's own root units, as this call expects, so they are not multiplied
  // by the scale factor as the position answers are. The 1 is the primary button, whose release
  // ends the move.
  gtk_window_begin_move_drag(window.window(), 1, x, y, GDK_CURRENT_TIME);
  reply.ok(nullptr);
}

void window_close(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  // Answered first, so that the reply does not depend on what the close request does to the
  // window.
  reply.ok(nullptr);
  window.request_close();
}

void window_destroy(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(nullptr);
  // After the reply has left: destroying the window drops the page.
  window.app().main_queue()->post([app = &window.app()] {
    // Looks the window up again when the task runs, since it may be gone by then; the task holds
    // only the application's address, which must stay valid until it has run.
    if (app->has_main_window()) app->main_window().destroy();
  });
}

void event_listen(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto event = args.required<std::string>("event");
  if (!args.ok()) return args.reject(std::move(reply));
  if (event == kCloseRequestedEvent) window.set_page_listens_for_close(true);
  reply.ok(nullptr);
}

// The counterpart of event_listen. It passes a plain false and no count is kept here, so one call
// turns the page's part in closing off after any number of listens.
void event_unlisten(MainWindow& window, ArgReader& args, ReplyHandle& reply) {
  const auto event = args.required<std::string>("event");
  if (!args.ok()) return args.reject(std::move(reply));
  if (event == kCloseRequestedEvent) window.set_page_listens_for_close(false);
  reply.ok(nullptr);
}

void state_filename(MainWindow&, ArgReader&, ReplyHandle& reply) { reply.ok(kWindowStateFileName); }

void state_save(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  window.save_state();
  reply.ok(nullptr);
}

void state_restore(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  window.restore_state();
  reply.ok(nullptr);
}

void app_name(MainWindow& window, ArgReader&, ReplyHandle& reply) { reply.ok(window.app().context().product_name); }
void app_version(MainWindow& window, ArgReader&, ReplyHandle& reply) { reply.ok(window.app().context().version); }
void app_identifier(MainWindow& window, ArgReader&, ReplyHandle& reply) {
  reply.ok(window.app().context().identifier);
}

// Names are compared whole, in table order. An entry alone does not make an operation callable:
// the permission list must grant it too, so a new operation needs both.
constexpr std::pair<std::string_view, Operation> kOperations[] = {
    {"plugin:dialog|open", dialog_open},
    {"plugin:dialog|save", dialog_save},
    {"plugin:dialog|message", dialog_message},
    {"plugin:opener|open_url", opener_open_url},
    {"plugin:window|title", window_title},
    {"plugin:window|set_title", window_set_title},
    {"plugin:window|is_fullscreen", window_is_fullscreen},
    {"plugin:window|set_fullscreen", window_set_fullscreen},
    {"plugin:window|is_maximized", window_is_maximized},
    {"plugin:window|toggle_maximize", window_toggle_maximize},
    {"plugin:window|internal_toggle_maximize", window_toggle_maximize},
    {"plugin:window|minimize", window_minimize},
    {"plugin:window|is_minimized", window_is_minimized},
    {"plugin:window|is_visible", window_is_visible},
    {"plugin:window|is_focused", window_is_focused},
    {"plugin:window|is_decorated", window_is_decorated},
    {"plugin:window|is_resizable", window_is_resizable},
    {"plugin:window|inner_size", window_inner_size},
    {"plugin:window|outer_size", window_outer_size},
    {"plugin:window|inner_position", window_inner_position},
    {"plugin:window|outer_position", window_outer_position},
    {"plugin:window|scale_factor", window_scale_factor},
    {"plugin:window|start_dragging", window_start_dragging},
    {"plugin:window|close", window_close},
    {"plugin:window|destroy", window_destroy},
    {"plugin:event|listen", event_listen},
    {"plugin:event|unlisten", event_unlisten},
    {"plugin:window-state|filename", state_filename},
    {"plugin:window-state|save_window_state", state_save},
    {"plugin:window-state|restore_state", state_restore},
    {"plugin:app|name", app_name},
    {"plugin:app|version", app_version},
    {"plugin:app|identifier", app_identifier},
};

}  // namespace

// Takes ownership of the reply. Handlers receive it by reference and either answer it or move it
// away, so nothing here touches it after a handler has run.
void run_shell_operation(MainWindow& window, std::string_view operation, const Json& args, ReplyHandle reply,
                         const ArgumentFaults* faults) {
  const std::string name(operation);
  // The permission check comes before the lookup, so an ungranted name answers "not allowed"
  // whether or not a handler exists for it.
  if (!shell_operation_allowed(window.app().context(), operation, window.label())) {
    return reply.text_error(name + " not allowed on window \"" + window.label() + "\"");
  }
  for (const auto& [known, run] : kOperations) {
    if (known != operation) continue;
    // Argument errors read like the dispatcher's, naming the operation.
    ArgReader reader(name, &args, window.commands(), faults);
    run(window, reader, reply);
    return;
  }
  // Reached only by an operation that the permission list grants but the table does not hold.
  reply.text_error(name + " is not available in this application");
}
