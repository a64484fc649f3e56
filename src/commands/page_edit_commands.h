#pragma once
#include "commands/dispatcher.h"

// "pdf_pages_rotate" {doc, pages, degrees}, "pdf_pages_delete" {doc, pages},
// "pdf_pages_duplicate" {doc, pages}: each answers the DocumentState.
void cmd_pdf_pages_rotate(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_pages_delete(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_pages_duplicate(CommandContext& context, ArgReader& args, ReplyHandle reply);

// "pdf_pages_reorder" {doc, order}: the pages in the new order; answers the
// DocumentState.
void cmd_pdf_pages_reorder(CommandContext& context, ArgReader& args, ReplyHandle reply);
