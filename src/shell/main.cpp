// quorvane-pdf: the desktop application.

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "shell/app_context.h"
#include "shell/shell_app.h"
#include "shell/startup_trace.h"
#include "shell/web_render_mode.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

struct ContextBuild {
  AppContext context;
  bool failed = false;
};

// The application context is built on a thread with an 8 MiB stack, as the
// embedded tables may need, and joined.
AppContext build_context_on_thread() {
  ContextBuild build;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* build = static_cast<ContextBuild*>(data);
        try {
          build->context = build_app_context();
        } catch (...) {
          build->failed = true;
        }
        return nullptr;
      },
      &build);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal_error("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (build.failed) {
    std::fprintf(stderr, "building the application context panicked\n");
    std::exit(101);
  }
  return std::move(build.context);
}

}  // namespace

int main(int argc, char** argv) {
  const StartupTrace trace = StartupTrace::from_environment();
  trace.mark("main");
  const ShellOptions options = parse_shell_options({argv, static_cast<size_t>(argc)});
  // Under WebDriver the web view keeps compositing: without it WebKitGTK
  // 2.50 leaves some WebDriver screenshots unanswered. The benchmarks set the
  // variable themselves to measure the window as a machine without a GPU
  // gets it.
  if (!options.automation) choose_web_render_mode();
  // Lives until the process ends: the engine thread and GTK keep references.
  auto* app = new ShellApp(build_context_on_thread(), options, trace);
  const int status = app->run(argc, argv);
  std::fflush(stdout);
  // The engine thread is never joined; leave without running destructors
  // that could race with it.
  _exit(status);
}
