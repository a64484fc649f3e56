#pragma once
// "pdf_open", "pdf_close" and "pdf_state": documents coming and going, and
// their summary.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> document_commands();
