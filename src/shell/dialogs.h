#pragma once
// Native dialogs for the page: file choosers (GtkFileChooserNative, so a
// desktop portal is used where there is one), message boxes
// (GtkMessageDialog, plain text only, never markup) and opening a URL with
// the system's handler. Main thread only; every dialog is modal to the parent
// and answers through its callback once it closes.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"

struct FileFilter {
  std::string name;
  // Without dots ("pdf"); matched in any letter case.
  std::vector<std::string> extensions;
};

struct FileDialogOptions {
  std::optional<std::string> title;
  // A folder to start in, or a file path whose folder and name are proposed.
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;   // open only
  bool directory = false;  // open only: choose folders
};

struct MessageBoxOptions {
  std::string message;
  std::optional<std::string> title;
  // "info" (default), "warning" or "error".
  std::string kind = "info";
  std::string ok_label = "OK";
  // Without a cancel label the box has the OK button only.
  std::optional<std::string> cancel_label;
};

// Answers null when cancelled, else the chosen path, or an array of paths
// when multiple.
void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options, std::function<void(Json)> done);
// Answers null when cancelled, else the chosen path. With filters, a name
// without one of the first filter's extensions gets its first one added.
// Replacing an existing file asks for confirmation first, also for the name
// with the added extension.
void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options, std::function<void(Json)> done);
// Answers true exactly when the OK button closed the box.
void show_message_box(GtkWindow* parent, const MessageBoxOptions& options, std::function<void(bool)> done);

// For automation: what the file chooser open over the parent was asked
// ({save, multiple, directory, defaultPath, filters: [{name, extensions}]}),
// or nothing when none is open.
std::optional<Json> open_file_chooser_request(GtkWindow* parent);
// For automation: closes the file chooser open over the parent as if these
// paths were chosen (nothing: cancelled); a save answer then goes on as one
// chosen by hand (extension added, replace confirmation). False when none is open.
bool answer_file_chooser(GtkWindow* parent, std::optional<std::vector<std::string>> paths);

// Hands the URL to the system's default handler. The caller checks it with
// is_openable_url first. "OPEN_URL_FAILED" with the system's text.
Status open_url_with_system(GtkWindow* parent, const std::string& url);

// The path with the filter's first extension added unless it already ends in
// one of its extensions (any letter case): "report" -> "report.pdf".
std::string with_filter_extension(const std::string& path, const FileFilter& filter);

// The dialogs' page script, installed at document start: the page's
// alert(text) shows a native message box with the button "Ok" and returns at
// once; confirm(text)
// shows one with the buttons "Ok" and "Cancel" and returns a promise of true
// exactly when "Ok" closed it (false when it could not be shown). Both ask
// through the shell operation "plugin:dialog|message", so the permission
// list decides as for any other call.
extern const char* const kPageDialogScript;

// A glob that matches the extension in any letter case: "pdf" -> "*.[pP][dD][fF]".
std::string case_insensitive_glob(const std::string& extension);
