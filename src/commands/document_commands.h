/*
 * Declares the command bodies that open, close and report on a document, for the command table.
 */
#pragma once
#include "commands/dispatcher.h"

// "pdf_open", "pdf_close", "pdf_state".
void cmd_pdf_open(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_close(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_state(CommandContext& context, ArgReader& args, ReplyHandle reply);
