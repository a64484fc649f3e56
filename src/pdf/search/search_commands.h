#pragma once
#include "commands/dispatcher.h"

// "pdf_search_start" {doc, query, options?, fromPage?, onEvent}: starts a
// search and answers its id at once; results arrive on the channel.
// "pdf_search_cancel" {search}: stops it; answers null, also for an unknown id.
void cmd_pdf_search_start(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_search_cancel(CommandContext& context, ArgReader& args, ReplyHandle reply);
