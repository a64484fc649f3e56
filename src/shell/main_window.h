#pragma once
// The window "main": a native frame around the web view that shows the
// embedded page, with the command bridge, the page link for events and raw
// bytes, window-state persistence and the close request the page may veto.
// Main thread only. The object deletes itself when its window is destroyed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

#include "commands/context.h"
#include "lib/bytes.h"
#include "shell/page_link.h"
#include "shell/shell_host.h"
#include "shell/window_state.h"

class ShellApp;

class MainWindow {
 public:
  explicit MainWindow(ShellApp& app);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  ShellApp& app() { return app_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return label_; }
  const std::shared_ptr<PageLink>& page() const { return page_; }
  CommandContext& commands() { return commands_; }

  // Unminimises, shows and focuses the window; before the page's first
  // screen is ready the window is presented once it is (see reveal).
  void present();
  // As the window manager's close button: the page hears
  // "window://close-requested" first when it listens for it.
  void request_close();
  // Closes the window without asking the page.
  void destroy();
  void set_page_listens_for_close(bool listens) { page_listens_for_close_ = listens; }

  // Writes the current window state now. Size, position and flags are
  // remembered at every change, since a destroyed window has none to read.
  void save_state();
  // Applies the saved window state, if any.
  void restore_state();

  // "print_window": prints the page (to a file in automation test mode).
  void print(ReplyHandle reply);

  // The last reply of the automation hook "bytes", kept for repeated calls.
  SharedBytes cached_pattern(uint32_t size, uint8_t seed) const {
    return pattern_key_ == std::make_pair(size, seed) ? pattern_ : nullptr;
  }
  void cache_pattern(uint32_t size, uint8_t seed, SharedBytes bytes) {
    pattern_key_ = {size, seed};
    pattern_ = std::move(bytes);
  }

 private:
  WebKitWebView* create_view();
  // QV_STARTUP_TRACE: marks the window mapped and the page committed and loaded.
  void trace_window_start_up();
  void remember_geometry();
  void schedule_state_save();
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  // Shows the window for the first time: once the page has its first screen
  // in the document, its load failed, or after kRevealFallbackMs.
  void reveal();
  static void on_first_screen(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);

  ShellApp& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<PageLink> page_;
  ShellHost host_;
  CommandContext commands_;
  std::filesystem::path state_file_;
  WindowState state_;
  guint save_timer_ = 0;
  guint reveal_timer_ = 0;
  bool revealed_ = false;
  bool page_listens_for_close_ = false;
  std::pair<uint32_t, uint8_t> pattern_key_{};
  SharedBytes pattern_;
};
