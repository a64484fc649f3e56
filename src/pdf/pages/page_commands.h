#pragma once
// "pdf_pages_rotate", "pdf_pages_delete", "pdf_pages_duplicate",
// "pdf_pages_reorder": page edits, each one history step.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> page_commands();
