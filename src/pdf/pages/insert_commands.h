#pragma once
#include <span>

#include "commands/dispatcher.h"

// "pdf_pages_insert_blank" {doc, at, width, height} -> DocumentState;
// "pdf_pages_insert_files" {doc, at, paths, password} -> {state, inserted}.
void cmd_pdf_pages_insert_blank(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_pages_insert_files(CommandContext& context, ArgReader& args, ReplyHandle reply);

std::span<const CommandRow> insert_commands();
