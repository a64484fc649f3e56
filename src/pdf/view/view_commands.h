#pragma once
// "pdf_info", "pdf_outline" and "pdf_links": what the viewer shows beside
// the pages.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> view_commands();
