/*
 * Shows file choosers and message boxes without blocking: each show function returns at once and
 * the answer arrives later through its done callback. The callback waits on the heap in a
 * DialogCall until the response handler moves it out, lets go of the dialog and then runs it, so
 * that it may open a further dialog. File choosers also leave a pointer on the parent window while
 * open, which lets open_file_chooser_request and answer_file_chooser find and answer them.
 * open_url_with_system stands apart and returns its result directly.
 */
#include "shell/dialogs.h"

#include <filesystem>

namespace {

// A signal handler gets one plain pointer, so the callback is boxed here. The response handler
// deletes the box, which means it must run once per dialog.
template <class Callback>
struct DialogCall {
  Callback done;
};

void apply_common_options(GtkFileChooser* chooser, const FileDialogOptions& options, bool saving) {
  for (const auto& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, case_insensitive_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
  if (!options.default_path || options.default_path->empty()) return;
  const std::filesystem::path path(*options.default_path);
  std::error_code ignored;
  // An existing directory is opened as such. Otherwise the parent folder is used and, when saving,
  // the last part becomes the suggested name: "/tmp/a.pdf" opens /tmp with "a.pdf" filled in, if
  // /tmp exists.
  if (std::filesystem::is_directory(path, ignored)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ignored)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (saving && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

// Gives an empty string for a file with no local path; run_chooser leaves such entries out.
std::string file_path_text(GFile* file) {
  char* path = g_file_get_path(file);
  std::string text = path ? path : "";
  g_free(path);
  return text;
}

// The open chooser of a window and what it was asked, for the automation
// hook: data on the parent while the chooser is shown.
constexpr const char* kOpenChooserKey = "qv-open-file-chooser";
constexpr const char* kChooserRequestKey = "qv-file-chooser-request";
constexpr const char* kChosenPathsKey = "qv-file-chooser-chosen";

void delete_json(gpointer json) { delete static_cast<Json*>(json); }

Json chooser_request(const FileDialogOptions& options, bool saving) {
  Json filters = Json::array();
  for (const auto& filter : options.filters) filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  return {{"save", saving},
          {"multiple", options.multiple},
          {"directory", options.directory},
          {"defaultPath", options.default_path ? Json(*options.default_path) : Json(nullptr)},
          {"filters", std::move(filters)}};
}

// Takes over the caller's reference to dialog and drops it in the response handler. done receives
// null on anything but acceptance, an array when several files may be chosen, otherwise a single
// path string or null if there is none.
void run_chooser(GtkWindow* parent, GtkFileChooserNative* dialog, Json request, bool multiple,
                 std::function<void(Json)> done) {
  auto* call = new DialogCall<std::function<void(Json)>>{std::move(done)};
  g_object_set_data_full(G_OBJECT(dialog), kChooserRequestKey, new Json(std::move(request)), delete_json);
  // Plain pointer with no reference, so the handler must clear it before the dialog goes away.
  if (parent) g_object_set_data(G_OBJECT(parent), kOpenChooserKey, dialog);
  g_object_set_data(G_OBJECT(dialog), "qv-parent", parent);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, int response, gpointer data) {
    auto* call = static_cast<DialogCall<std::function<void(Json)>>*>(data);
    auto* chooser = GTK_FILE_CHOOSER(native);
    auto* parent = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(native), "qv-parent"));
    // A later chooser on the same parent may have replaced the entry; only the dialog's own entry
    // is cleared.
    if (parent && g_object_get_data(G_OBJECT(parent), kOpenChooserKey) == native) {
      g_object_set_data(G_OBJECT(parent), kOpenChooserKey, nullptr);
    }
    Json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
      Json paths = Json::array();
      // Paths planted by answer_file_chooser take the place of the real selection.
      if (auto* chosen = static_cast<Json*>(g_object_get_data(G_OBJECT(native), kChosenPathsKey))) {
        paths = *chosen;
      } else {
        GSList* files = gtk_file_chooser_get_files(chooser);
        for (GSList* item = files; item; item = item->next) {
          const std::string path = file_path_text(G_FILE(item->data));
          if (!path.empty()) paths.push_back(path);
        }
        g_slist_free_full(files, g_object_unref);
      }
      if (gtk_file_chooser_get_select_multiple(chooser)) answer = std::move(paths);
      else if (!paths.empty()) answer = paths[0];
    }
    auto done = std::move(call->done);
    delete call;
    g_object_unref(native);
    done(std::move(answer));
  }), call);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

// Replaces the page's alert and confirm with message boxes sent over the bridge. Neither blocks:
// confirm returns a promise that callers must await, and it resolves to false when the bridge is
// absent or the request fails.
const char* const kPageDialogScript =
    "(() => {\n"
    "  const bridge = window.webkit?.messageHandlers?.quorvane;\n"
    "  const messageBox = async (args) => {\n"
    "    if (!bridge) throw 'the desktop shell is not available';\n"
    "    const envelope = await bridge.postMessage(JSON.stringify({shell: 'plugin:dialog|message', args}));\n"
    "    if (!envelope?.ok) throw envelope?.error;\n"
    "    return envelope.value;\n"
    "  };\n"
    "  const text = (value) => (value === undefined ? '' : String(value));\n"
    "  window.alert = function alert(message) {\n"
    "    messageBox({message: text(message), okLabel: 'Ok'}).catch(() => {});\n"
    "  };\n"
    "  window.confirm = function confirm(message) {\n"
    "    return messageBox({message: text(message), okLabel: 'Ok', cancelLabel: 'Cancel'})\n"
    "        .then((ok) => ok === true, () => false);\n"
    "  };\n"
    "})();\n";

// Turns an extension into a glob with a two-letter set for each ASCII letter: "7z" becomes
// "*.7[zZ]". Glob characters are bracketed to stand for themselves, and other bytes, UTF-8
// included, pass through unchanged.
std::string case_insensitive_glob(const std::string& extension) {
  std::string glob = "*.";
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      glob += '[';
      glob += static_cast<char>(g_ascii_tolower(c));
      glob += static_cast<char>(g_ascii_toupper(c));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      glob += '[';
      glob += static_cast<char>(c);
      glob += ']';
    } else {
      glob += static_cast<char>(c);
    }
  }
  return glob;
}

void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options, std::function<void(Json)> done) {
  const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title ? options.title->c_str() : (options.directory ? "Open Folder" : "Open File");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  apply_common_options(GTK_FILE_CHOOSER(dialog), options, false);
  run_chooser(parent, dialog, chooser_request(options, false), options.multiple, std::move(done));
}

// With pdf in the first filter, a typed "/docs/a" becomes "/docs/a.pdf"; declining the second
// question gives null, just as cancelling the chooser does. The callback copies options because it
// runs after this function has returned.
void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options, std::function<void(Json)> done) {
  const char* title = options.title ? options.title->c_str() : "Save File";
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  apply_common_options(GTK_FILE_CHOOSER(dialog), options, true);
  // The chooser asked about the name as typed; a name that gets the filter's
  // extension added is asked about again when that file exists.
  run_chooser(parent, dialog, chooser_request(options, true), false, [parent, options, done = std::move(done)](Json answer) {
    if (!answer.is_string() || options.filters.empty()) return done(std::move(answer));
    const std::string typed = answer.get<std::string>();
    const std::string path = with_filter_extension(typed, options.filters.front());
    std::error_code ignored;
    // An unchanged path was already covered by the chooser's own question, so asking again would
    // prompt twice.
    if (path == typed || !std::filesystem::exists(path, ignored)) return done(Json(path));
    const std::string name = std::filesystem::path(path).filename().string();
    show_message_box(parent,
                     {.message = "A file named \u201c" + name + "\u201d already exists. Do you want to replace it?",
                      .kind = "warning",
                      .ok_label = "Replace",
                      .cancel_label = "Cancel"},
                     [path, done](bool replace) { done(replace ? Json(path) : Json(nullptr)); });
  });
}

// Returns a copy, which stays valid once the dialog and the request attached to it are freed.
std::optional<Json> open_file_chooser_request(GtkWindow* parent) {
  auto* dialog = g_object_get_data(G_OBJECT(parent), kOpenChooserKey);
  if (!dialog) return std::nullopt;
  return *static_cast<Json*>(g_object_get_data(G_OBJECT(dialog), kChooserRequestKey));
}

// Paths have to be attached before the signal, since the handler reads them there. Hiding a native
// dialog emits no response, so it is emitted by hand; the handler drops the reference, and dialog
// must not be used afterwards.
bool answer_file_chooser(GtkWindow* parent, std::optional<std::vector<std::string>> paths) {
  auto* dialog = static_cast<GtkNativeDialog*>(g_object_get_data(G_OBJECT(parent), kOpenChooserKey));
  if (!dialog) return false;
  if (paths) g_object_set_data_full(G_OBJECT(dialog), kChosenPathsKey, new Json(*paths), delete_json);
  gtk_native_dialog_hide(dialog);
  g_signal_emit_by_name(dialog, "response", paths ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  return true;
}

// Any of the filter's extensions is accepted in any letter case: with jpg and jpeg, "scan.JPEG"
// stays and "scan" becomes "scan.jpg".
std::string with_filter_extension(const std::string& path, const FileFilter& filter) {
  if (filter.extensions.empty()) return path;
  for (const std::string& extension : filter.extensions) {
    const std::string suffix = "." + extension;
    // The strict comparison keeps the pointer inside path and asks for at least one character
    // before the suffix.
    if (path.size() > suffix.size() &&
        g_ascii_strcasecmp(path.c_str() + path.size() - suffix.size(), suffix.c_str()) == 0) {
      return path;
    }
  }
  return path + "." + filter.extensions.front();
}

// done gets true for the OK button alone; Cancel, Escape and closing the box give false. A kind
// other than warning or error shows as information.
void show_message_box(GtkWindow* parent, const MessageBoxOptions& options, std::function<void(bool)> done) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (options.kind == "warning") type = GTK_MESSAGE_WARNING;
  else if (options.kind == "error") type = GTK_MESSAGE_ERROR;
  // "%s": the text is shown as it is, never read as a format or as markup.
  GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          type, GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (options.title) gtk_window_set_title(GTK_WINDOW(box), options.title->c_str());
  if (options.cancel_label) gtk_dialog_add_button(GTK_DIALOG(box), options.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), options.ok_label.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

  auto* call = new DialogCall<std::function<void(bool)>>{std::move(done)};
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
    auto* call = static_cast<DialogCall<std::function<void(bool)>>*>(data);
    auto done = std::move(call->done);
    delete call;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(response == GTK_RESPONSE_OK);
  }), call);
  gtk_widget_show(box);
}

Status open_url_with_system(GtkWindow* parent, const std::string& url) {
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &error)) {
    // Copied out before g_clear_error frees the message.
    const std::string text = error ? error->message : "the URL could not be opened";
    g_clear_error(&error);
    return fail(error_from_framework("OPEN_URL_FAILED", text));
  }
  return {};
}
