#pragma once
// The services every front end starts before the first command: the engine
// thread and the shared states registered for command bodies, plus the pool
// that runs blocking work. The desktop shell and the headless driver both
// start them through here, so both answer commands the same way.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/context.h"
#include "commands/state_registry.h"
#include "lib/command_error.h"
#include "lib/task_runtime.h"
#include "app/app_resources.h"
#include "pdf/engine/engine_handle.h"

struct AppServiceOptions {
  // The application's resource folder (where a packaged PDFium may sit).
  std::optional<std::filesystem::path> resource_dir;
  // The start-up arguments without the program name; the PDF files among
  // them are queued for the interface (see OpenedFilesQueue::add_arguments).
  std::vector<std::string> arguments;
  // The folder relative arguments are taken against; empty: the current one.
  std::filesystem::path working_dir;
  // What the engine does ahead of its first document (see EngineWarmUp).
  EngineWarmUp engine_warm_up;
};

struct AppServices {
  StateRegistry states;
  TaskRuntime runtime;
};

// Starts the engine and registers every shared state, in order: the engine
// handle, the application's resources, the library (read from
// "library.json" in the application data folder; a missing or damaged file
// gives an empty library and is left alone), the updater's state (nothing
// downloaded, no manifest, no flag set) and the opened-files queue (filled
// from options.arguments). The data folder is resolved, not created.
// Errors, after which the caller ends the process: "INTERNAL" with
// "failed to start the PDF engine thread"; "DATA_DIR_UNAVAILABLE" when no
// application data folder can be named.
Result<std::unique_ptr<AppServices>> start_app_services(const AppServiceOptions& options);
