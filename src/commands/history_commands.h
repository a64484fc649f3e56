#pragma once
#include "commands/dispatcher.h"

// "pdf_undo" {doc}, "pdf_redo" {doc}: step through the document's history
// and answer its DocumentState (unchanged when there is no step to take).
void cmd_pdf_undo(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_redo(CommandContext& context, ArgReader& args, ReplyHandle reply);
