#pragma once
#include <span>

#include "commands/dispatcher.h"

// "pdf_pages_extract" {doc, pages, path} -> null;
// "pdf_pages_split" {doc, mode, dir} -> the written paths;
// "pdf_merge_files" {paths, path} -> the merged document's DocumentState.
void cmd_pdf_pages_extract(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_pages_split(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_merge_files(CommandContext& context, ArgReader& args, ReplyHandle reply);

std::span<const CommandRow> split_merge_commands();
