#pragma once
// "opened_files_take": the queued opened files, leaving the queue empty.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> opened_files_commands();
