#pragma once
// The redaction commands: the search for what to redact, the rectangles of
// a text selection, the analysis of marked pages and the redaction job.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> redact_commands();
