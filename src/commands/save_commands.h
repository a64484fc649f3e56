#pragma once
#include "commands/dispatcher.h"

// "pdf_save" {doc}: writes the document to its own file.
// "pdf_save_as" {doc, path}: writes it to path, which becomes its file.
// Both answer the DocumentState.
void cmd_pdf_save(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_save_as(CommandContext& context, ArgReader& args, ReplyHandle reply);
