#pragma once
// The services every front end starts before the first command: the engine
// thread and the shared states registered for command bodies, plus the pool
// that runs blocking work. The desktop shell and the headless driver both
// start them through here, so both answer commands the same way.

#include <filesystem>
#include <memory>
#include <optional>

#include "commands/context.h"
#include "commands/state_registry.h"
#include "lib/command_error.h"
#include "lib/task_runtime.h"

struct AppServiceOptions {
  // The application's resource folder (where a packaged PDFium may sit).
  std::optional<std::filesystem::path> resource_dir;
};

struct AppServices {
  StateRegistry states;
  TaskRuntime runtime;
};

// Starts the engine and registers every shared state. A failure to start the
// engine thread is returned as "INTERNAL" with the text
// "failed to start the PDF engine thread"; the caller ends the process.
Result<std::unique_ptr<AppServices>> start_app_services(const AppServiceOptions& options);
