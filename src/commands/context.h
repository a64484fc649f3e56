#pragma once
// Everything a command body may reach besides its arguments.

#include "commands/host.h"
#include "commands/state_registry.h"
#include "lib/task_runtime.h"

struct CommandContext {
  StateRegistry& states;
  CommandHost& host;
  TaskRuntime& runtime;
};
