#pragma once
#include "commands/dispatcher.h"

// "print_window": prints the calling window's page; answers null or a text.
void cmd_print_window(CommandContext& context, ArgReader& args, ReplyHandle reply);
