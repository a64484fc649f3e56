#include "shell/main_window.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "shell/command_bridge.h"
#include "shell/dialogs.h"
#include "shell/file_drop.h"
#include "shell/key_events.h"
#include "shell/printing.h"
#include "shell/shell_app.h"
#include "shell/startup_trace.h"
#include "shell/view_policy.h"

namespace {

// The name of the page's message handler: window.webkit.messageHandlers.quorvane.
constexpr const char* kBridgeHandlerName = "quorvane";
// The family the page's CSS "cursive" names (package fonts-dancingscript).
constexpr const char* kHandwritingFontFamily = "Dancing Script";
// The page's message handler that tells the window its first screen is in the
// document: window.webkit.messageHandlers.firstScreen.
constexpr const char* kFirstScreenHandlerName = "firstScreen";
// A page that never reports its first screen has its window shown after this.
constexpr guint kRevealFallbackMs = 3000;
// Window-state changes are written this long after the last one.
constexpr guint kStateSaveDelayMs = 250;

void set_window_icons(GtkWindow* window, const std::vector<WindowIcon>& icons) {
  GList* pixbufs = nullptr;
  for (const auto& icon : icons) {
    GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    pixbufs = g_list_append(pixbufs, gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.size,
                                                               icon.size, icon.size * 4));
    g_bytes_unref(pixels);
  }
  gtk_window_set_icon_list(window, pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

}  // namespace

MainWindow::MainWindow(ShellApp& app)
    : app_(app),
      label_(app.context().main_window.label),
      page_(PageLink::create(app.main_queue())),
      host_(page_, [this](ReplyHandle reply) { print(std::move(reply)); },
            [&app](int status) { app.request_quit(status); }),
      commands_{app.services().states, host_, app.services().runtime},
      state_file_(app.data_dir() / kWindowStateFileName) {
  const WindowConfig& config = app.context().main_window;
  window_ = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(g_application_get_default())));
  gtk_window_set_title(window_, config.title.c_str());
  set_window_icons(window_, app.context().window_icons);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  state_ = {config.width, config.height};

  view_ = create_view();
  install_view_policy(*this);
  install_file_drop(*this);
  install_key_normalisation(view_);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  page_->attach(view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  restore_state();
  if (app.startup_trace().enabled()) trace_window_start_up();
  // The window stays hidden until the page has its first screen in the
  // document, so that it appears with the home screen rather than blank.
  // Realised while hidden, so the web view sets up its drawing (its GL
  // context when compositing) alongside the page load, not after the window
  // appears.
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_realize(GTK_WIDGET(window_));
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  reveal_timer_ = g_timeout_add(kRevealFallbackMs, [](gpointer self) -> gboolean {
    auto* window = static_cast<MainWindow*>(self);
    window->reveal_timer_ = 0;
    window->reveal();
    return G_SOURCE_REMOVE;
  }, this);
  webkit_web_view_load_uri(view_, app.start_url().c_str());
}

void MainWindow::trace_window_start_up() {
  const StartupTrace& trace = app_.startup_trace();
  trace.mark("window-built");
  // The X server has mapped the window: from here a person sees it.
  g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer trace) -> gboolean {
    static_cast<const StartupTrace*>(trace)->mark("window-mapped");
    return FALSE;
  }), const_cast<StartupTrace*>(&trace));
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer trace) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<const StartupTrace*>(trace)->mark("load-committed");
    if (event == WEBKIT_LOAD_FINISHED) static_cast<const StartupTrace*>(trace)->mark("load-finished");
  }), const_cast<StartupTrace*>(&trace));  // Each time the view's pixels reach the window, so the frame that first
  // shows the home screen is seen from outside the page too.
  g_signal_connect_after(view_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer trace) -> gboolean {
    static_cast<const StartupTrace*>(trace)->mark("view-drawn");
    return FALSE;
  }), const_cast<StartupTrace*>(&trace));
}

void MainWindow::reveal() {
  if (revealed_) return;
  revealed_ = true;
  if (reveal_timer_) g_source_remove(reveal_timer_);
  reveal_timer_ = 0;
  present();
}

WebKitWebView* MainWindow::create_view() {
  const ShellOptions& options = app_.options();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allowed = app_.page_origin() + "/*";
  const char* const allow_list[] = {allowed.c_str(), nullptr};
  for (const char* source : {kPageReceiverScript, kPageDialogScript}) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kFirstScreenHandlerName);
  const std::string first_screen = std::string("script-message-received::") + kFirstScreenHandlerName;
  g_signal_connect(content, first_screen.c_str(), G_CALLBACK(on_first_screen), this);
  app_.startup_trace().listen_to_page(content);

  WebKitSettings* settings = webkit_settings_new();
#ifdef QV_DEBUG_BUILD
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The generic handwriting style is a handwriting font that scripts/setup
  // installs (WebKitGTK's own default is a serif font); typed signatures
  // fall back to it.
  webkit_settings_set_cursive_font_family(settings, kHandwritingFontFamily);
  if (options.automation) {
    // Canvases drawn by the CPU, so WebDriver screenshots show their pixels
    // (under Xvfb the rest renders through Mesa's software GL). The policy
    // "never" is not used: with it WebKitGTK 2.50 never answers a WebDriver
    // screenshot.
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  }

  // The embedded files carry the release policy as a header; a page from the
  // development server gets the development policy from the view itself.
  const std::string development_policy = content_security_policy(app_.context().development_policy);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                            "user-content-manager", content, "settings", settings,
                                            "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                            "default-content-security-policy",
                                            options.dev_server ? development_policy.c_str() : nullptr, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_widget_set_size_request(GTK_WIDGET(view), app_.context().main_window.min_width,
                              app_.context().main_window.min_height);
  return view;
}

void MainWindow::present() {
  // Before the first screen is ready the reveal presents the window.
  if (!revealed_) return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::request_close() {
  save_state();
  if (page_listens_for_close_) {
    page_->emit("window://close-requested", nullptr);
    return;
  }
  destroy();
}

void MainWindow::destroy() { gtk_widget_destroy(GTK_WIDGET(window_)); }

void MainWindow::remember_geometry() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return;
  const GdkWindowState flags = gdk_window_get_state(gdk_window);
  state_.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  state_.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state_.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  // Size and position are those of the normal window, kept while maximised.
  if (state_.maximized || state_.fullscreen || (flags & GDK_WINDOW_STATE_ICONIFIED)) return;
  gtk_window_get_size(window_, &state_.width, &state_.height);
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  // Wayland does not tell clients where their windows are.
  if (!GDK_IS_X11_DISPLAY(display)) {
    state_.x = state_.y = std::nullopt;
    return;
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  state_.x = x;
  state_.y = y;
}

void MainWindow::schedule_state_save() {
  if (save_timer_) g_source_remove(save_timer_);
  save_timer_ = g_timeout_add(kStateSaveDelayMs, [](gpointer self) -> gboolean {
    auto* window = static_cast<MainWindow*>(self);
    window->save_timer_ = 0;
    window->save_state();
    return G_SOURCE_REMOVE;
  }, this);
}

void MainWindow::save_state() {
  remember_geometry();
  // A state that cannot be written is not worth stopping for; the next
  // change tries again.
  (void)write_window_state(state_file_, label_, state_);
}

void MainWindow::restore_state() {
  const auto saved = read_window_state(state_file_, label_);
  if (!saved) return;
  const WindowConfig& config = app_.context().main_window;
  state_ = *saved;
  state_.width = std::max(state_.width, config.min_width);
  state_.height = std::max(state_.height, config.min_height);
  gtk_window_set_default_size(window_, state_.width, state_.height);
  gtk_window_resize(window_, state_.width, state_.height);
  if (state_.x && state_.y) {
    // Only a position that still lies on a monitor is restored.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkRectangle area{};
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, *state_.x, *state_.y)) {
      gdk_monitor_get_geometry(monitor, &area);
    }
    if (*state_.x >= area.x && *state_.y >= area.y && *state_.x < area.x + area.width &&
        *state_.y < area.y + area.height) {
      gtk_window_set_position(window_, GTK_WIN_POS_NONE);
      gtk_window_move(window_, *state_.x, *state_.y);
    }
  }
  if (state_.maximized) gtk_window_maximize(window_);
  else gtk_window_unmaximize(window_);
  if (state_.fullscreen) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
}

void MainWindow::print(ReplyHandle reply) {
  print_page(*this, app_.options().print_to_file, std::move(reply));
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->save_state();
  if (!window->page_listens_for_close_) return FALSE;
  window->page_->emit("window://close-requested", nullptr);
  return TRUE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->remember_geometry();
  window->schedule_state_save();
  return FALSE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->remember_geometry();
  window->schedule_state_save();
  return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->save_timer_) g_source_remove(window->save_timer_);
  if (window->reveal_timer_) g_source_remove(window->reveal_timer_);
  // The window is already unrealized here: write what was last seen.
  (void)write_window_state(window->state_file_, window->label_, window->state_);
  // Nothing may call back into this object once it is gone.
  g_signal_handlers_disconnect_by_data(window->window_, window);
  g_signal_handlers_disconnect_by_data(window->view_, window);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(window->view_), window);
  window->page_->detach();
  window->app_.forget_main_window();
  delete window;
}

gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer self) {
  handle_bridge_message(*static_cast<MainWindow*>(self), message, reply);
  return TRUE;
}

void MainWindow::on_first_screen(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->app_.startup_trace().mark("first-screen-in-document");
  window->reveal();
}

gboolean MainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer self) {
  static_cast<MainWindow*>(self)->reveal();
  return FALSE;
}

gboolean MainWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (g_strcmp0(webkit_user_message_get_name(message), kReleaseMessageName) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)"))) {
    guint64 slot = 0;
    g_variant_get(parameters, "(t)", &slot);
    window->page_->buffers().release(slot);
  }
  return TRUE;
}
