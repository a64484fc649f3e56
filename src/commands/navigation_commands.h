#pragma once
#include "commands/dispatcher.h"

// "pdf_info", "pdf_outline", "pdf_links": read-only descriptions of an open
// document for the properties dialog, the outline sidebar and the viewer.
void cmd_pdf_info(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_outline(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_links(CommandContext& context, ArgReader& args, ReplyHandle reply);
