#pragma once
// The desktop application: one GtkApplication (single instance over D-Bus),
// the back end's services, the web context and the main window.
//
// Start-up: "startup" runs the setup (engine, data folder, library, opened-files
// queue, web context); the first command line fills the opened-files queue
// and shows the window "main". A second launch's command line, and files
// handed over by the desktop ("open"), are delivered to the running instance:
// queued, announced to the page with "pdf://opened-files", window presented.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "startup/app_services.h"
#include "shell/app_context.h"
#include "shell/main_thread.h"
#include "shell/shell_options.h"
#include "shell/startup_trace.h"

class MainWindow;

class ShellApp {
 public:
  ShellApp(AppContext context, ShellOptions options, StartupTrace trace);
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Runs the application; returns the process exit status.
  int run(int argc, char** argv);

  const AppContext& context() const { return context_; }
  const ShellOptions& options() const { return options_; }
  const StartupTrace& startup_trace() const { return trace_; }
  AppServices& services() { return *services_; }
  const std::shared_ptr<MainThreadQueue>& main_queue() const { return main_queue_; }
  WebKitWebContext* web_context() const { return web_context_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // The origin the page is served from, and its start page.
  std::string page_origin() const;
  std::string start_url() const;

  // The window "main", created on first use.
  MainWindow& main_window();
  bool has_main_window() const { return window_ != nullptr; }
  // Main thread: the window is being destroyed.
  void forget_main_window() { window_ = nullptr; }

  // Queues the PDF files among another launch's arguments (without the
  // program name; relative paths against that launch's working_dir),
  // announces "pdf://opened-files" and presents the window.
  void deliver_opened_files(std::span<const std::string> arguments, const std::filesystem::path& working_dir);

  // Any thread: ends the event loop with the exit status (after an installed
  // update), keeping the window state first.
  void request_quit(int status);

 private:
  static void on_startup(GApplication* app, gpointer self);
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
  static void on_open(GApplication* app, GFile** files, int count, const char* hint, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  // The setup hook, once, on the primary instance: engine, data folder,
  // library, opened-files queue filled from this process's own arguments,
  // web context.
  void setup();

  AppContext context_;
  ShellOptions options_;
  StartupTrace trace_;
  GtkApplication* app_ = nullptr;
  std::vector<std::string> startup_arguments_;
  std::unique_ptr<AppServices> services_;
  std::shared_ptr<MainThreadQueue> main_queue_;
  WebKitWebContext* web_context_ = nullptr;
  std::filesystem::path data_dir_;
  MainWindow* window_ = nullptr;
  bool first_command_line_ = true;
  std::atomic<int> exit_status_{0};
};

// Prints "Failed to setup app: error encountered during setup hook: <text>"
// (or the given fatal text) and ends the process.
[[noreturn]] void fatal_error(const std::string& text);
