#include "shell/printing.h"

#include <algorithm>

#include "shell/main_window.h"
#include "shell/shell_app.h"

namespace {

// The reply of one print operation, answered by "failed" or "finished",
// whichever comes first ("finished" follows "failed").
struct PrintCall {
  std::optional<ReplyHandle> reply;
  void answer_ok() {
    if (reply) std::exchange(reply, std::nullopt)->ok(nullptr);
  }
  void answer_error(const std::string& text) {
    if (reply) std::exchange(reply, std::nullopt)->text_error(text);
  }
};

// The default paper with the same margin on opposite sides (the larger of
// the paper's own two), so that a page centred in the printable area is
// centred on the sheet too, and nothing is drawn where printers cannot print.
GtkPageSetup* balanced_page_setup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
  const double vertical = std::max(gtk_paper_size_get_default_top_margin(paper, GTK_UNIT_POINTS),
                                   gtk_paper_size_get_default_bottom_margin(paper, GTK_UNIT_POINTS));
  const double horizontal = std::max(gtk_paper_size_get_default_left_margin(paper, GTK_UNIT_POINTS),
                                     gtk_paper_size_get_default_right_margin(paper, GTK_UNIT_POINTS));
  gtk_page_setup_set_top_margin(setup, vertical, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, vertical, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, horizontal, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, horizontal, GTK_UNIT_POINTS);
  return setup;
}

void start(MainWindow& window, std::optional<std::filesystem::path> to_file, ReplyHandle reply) {
  WebKitPrintOperation* operation = webkit_print_operation_new(window.view());
  GtkPageSetup* setup = balanced_page_setup();
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  auto* call = new PrintCall{std::move(reply)};
  g_object_set_data_full(G_OBJECT(operation), "quorvane-print-call", call,
                         [](gpointer data) { delete static_cast<PrintCall*>(data); });
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
    static_cast<PrintCall*>(data)->answer_error(error && error->message ? error->message : "printing failed");
  }), call);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
    static_cast<PrintCall*>(data)->answer_ok();
    g_object_unref(operation);
  }), call);

  if (to_file) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(to_file->c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
    return;
  }
  if (webkit_print_operation_run_dialog(operation, window.window()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    call->answer_ok();
    g_object_unref(operation);
  }
}

}  // namespace

void print_page(MainWindow& window, const std::optional<std::filesystem::path>& to_file, ReplyHandle reply) {
  // Runs after the bridge's signal handler has returned: the print dialog
  // runs a main loop of its own.
  window.app().main_queue()->post([app = &window.app(), to_file, reply = std::move(reply)]() mutable {
    if (!app->has_main_window()) return reply.text_error("the window is gone");
    start(app->main_window(), std::move(to_file), std::move(reply));
  });
}
