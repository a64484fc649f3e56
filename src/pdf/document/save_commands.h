#pragma once
// "pdf_save" and "pdf_save_as": a document's bytes written atomically to its
// own file or to a new path.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> save_commands();
