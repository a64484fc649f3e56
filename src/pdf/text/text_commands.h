#pragma once
// "pdf_page_text": {"page", "segments"} of one page, at the priority of
// visible renders. "pdf_page_plain_text": the page's text as one string.
#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> text_commands();
