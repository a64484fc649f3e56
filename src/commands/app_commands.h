#pragma once
#include "commands/dispatcher.h"

// "opened_files_take": the queued opened files, leaving the queue empty.
void cmd_opened_files_take(CommandContext& context, ArgReader& args, ReplyHandle reply);
// "app_info" and "app_licenses": version and licence texts; they never fail.
void cmd_app_info(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_app_licenses(CommandContext& context, ArgReader& args, ReplyHandle reply);
