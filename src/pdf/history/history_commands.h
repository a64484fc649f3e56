#pragma once
// "pdf_undo" and "pdf_redo": one step back or forward in a document's history.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> history_commands();
