#pragma once
#include "commands/dispatcher.h"

// "pdf_page_text": {"page", "segments"} of one page, at the priority of
// visible renders. "pdf_page_plain_text": the page's text as one string.
void cmd_pdf_page_text(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_page_plain_text(CommandContext& context, ArgReader& args, ReplyHandle reply);
