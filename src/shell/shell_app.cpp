/*
 * Drives the application from GApplication signals: run() connects the handlers, "startup" builds
 * the services and the web context, and the later signals create, fill or present the window. That
 * order matters, since delivering files dereferences services_, which is null until setup() has
 * filled it. Quitting, by signal or by request, saves the window state before the main loop ends,
 * because run() returns right after it.
 */
#include "shell/shell_app.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "files/opened_files.h"
#include "lib/app_paths.h"
#include "shell/main_window.h"
#include "shell/web_context.h"

namespace fs = std::filesystem;

namespace {

// The installed resource folder, lib/quorvane-pdf beside the program's bin
// folder; none in a build tree.
std::optional<fs::path> find_resource_dir() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // A program at /opt/q/bin/app gives /opt/q/lib/quorvane-pdf: the first parent_path drops the
  // file name, the second the bin folder.
  const fs::path candidate = program.parent_path().parent_path() / "lib" / "quorvane-pdf";
  if (!fs::is_directory(candidate, error)) return std::nullopt;
  return candidate;
}

}  // namespace

void fatal_error(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // _exit skips destructors and exit handlers, so stderr is flushed by hand before it.
  _exit(1);
}

ShellApp::ShellApp(AppContext context, ShellOptions options, StartupTrace trace)
    : context_(std::move(context)),
      options_(std::move(options)),
      trace_(trace),
      main_queue_(MainThreadQueue::create()) {}

std::string ShellApp::page_origin() const {
  return options_.dev_server ? context_.development_server_origin : std::string(kAppOrigin);
}

std::string ShellApp::start_url() const {
  return options_.dev_server ? context_.development_server_origin + "/" : std::string(kAppStartUrl);
}

int ShellApp::run(int argc, char** argv) {
  // The window's class (WM_CLASS) then names the application as the desktop
  // file's StartupWMClass does, so the desktop shows the program's icon and
  // groups its windows.
  g_set_prgname(context_.identifier.c_str());
  app_ = gtk_application_new(context_.identifier.c_str(),
                             GApplicationFlags(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE));
  if (!app_) fatal_error("error while building Quorvane PDF: invalid application identifier");
  // Drops the program name: {"app", "a.pdf"} leaves {"a.pdf"}. With argc 0 the min keeps the range
  // empty instead of starting past its end.
  startup_arguments_.assign(argv + std::min(argc, 1), argv + argc);
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(app_, "open", G_CALLBACK(on_open), this);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  // Asked to end (log-out, a test driver): keep the window state first.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib calls this from the main loop, not inside the signal handler itself, so saving state
    // and using GTK are allowed here.
    g_unix_signal_add(signal_number, [](gpointer self) -> gboolean {
      auto* app = static_cast<ShellApp*>(self);
      if (app->window_) app->window_->save_state();
      g_application_quit(G_APPLICATION(app->app_));
      // Keeps the source installed, so a repeated signal comes here again instead of ending the
      // process by its default action.
      return G_SOURCE_CONTINUE;
    }, this);
  }
  const int status = g_application_run(G_APPLICATION(app_), argc, argv);
  // A non-zero status from GApplication wins; otherwise the one stored by request_quit counts, 0
  // if there was none.
  return status != 0 ? status : exit_status_.load();
}

void ShellApp::request_quit(int status) {
  // Stored before the post, so the value is in place when the loop ends and run() reads it.
  exit_status_.store(status);
  main_queue_->post([this] {
    if (window_) window_->save_state();
    g_application_quit(G_APPLICATION(app_));
  });
}

void ShellApp::setup() {
  AppServiceOptions service_options;
  service_options.resource_dir = find_resource_dir();
  service_options.arguments = startup_arguments_;
  auto services = start_app_services(service_options);
  if (!services) {
    // An "INTERNAL" error is printed as it stands; other codes get the setup-hook prefix.
    if (services.error().code == "INTERNAL") fatal_error(services.error().message);
    fatal_error("Failed to setup app: error encountered during setup hook: " + services.error().message);
  }
  services_ = std::move(*services);

  auto data = app_data_dir();
  if (!data) fatal_error("Failed to setup app: error encountered during setup hook: " + data.error().message);
  data_dir_ = *data;
  web_context_ = create_web_context(*this);
  trace_.mark("setup-done");
}

MainWindow& ShellApp::main_window() {
  // The window deletes itself, so this is a plain pointer that forget_main_window() must clear;
  // the next call then builds a new window.
  if (!window_) window_ = new MainWindow(*this);
  return *window_;
}

void ShellApp::deliver_opened_files(std::span<const std::string> arguments, const fs::path& working_dir) {
  // Fetched first because the delivery needs the host of an existing window, even when the
  // previous one was closed.
  MainWindow& window = main_window();
  ::deliver_opened_files(services_->states, window.commands().host, arguments, working_dir);
  window.present();
}

void ShellApp::on_startup(GApplication*, gpointer self) { static_cast<ShellApp*>(self)->setup(); }

int ShellApp::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto& app = *static_cast<ShellApp*>(self);
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(command_line, &argc);
  const std::vector<std::string> arguments(argv, argv + argc);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(command_line);
  std::error_code ignored;
  const fs::path working_dir = cwd ? fs::path(cwd) : fs::current_path(ignored);

  // Setup has already passed these arguments to the services, so delivering them here would hand
  // them over twice. Later command lines take the path below.
  if (app.first_command_line_ && !g_application_command_line_get_is_remote(command_line)) {
    // This process's own start-up arguments, queued by the setup for the
    // page to take when it starts.
    app.first_command_line_ = false;
    app.main_window().present();
    return 0;
  }
  // A second launch, forwarded with its own working folder.
  app.deliver_opened_files(std::span(arguments).subspan(std::min<size_t>(arguments.size(), 1)), working_dir);
  return 0;
}

void ShellApp::on_open(GApplication*, GFile** files, int count, const char*, gpointer self) {
  auto& app = *static_cast<ShellApp*>(self);
  // Files the desktop hands over: local paths only.
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    // Null for a file without a local path, which is skipped.
    if (char* path = g_file_get_path(files[i])) {
      arguments.emplace_back(path);
      g_free(path);
    }
  }
  app.deliver_opened_files(arguments, {});
}

void ShellApp::on_activate(GApplication*, gpointer self) { static_cast<ShellApp*>(self)->main_window().present(); }
