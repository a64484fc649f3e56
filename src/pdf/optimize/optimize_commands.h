#pragma once
// "pdf_optimize_start" {doc, options, onEvent}.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> optimize_commands();
