/*
 * Hands the reply to the host, which prints and answers.
 */
#include "commands/print_command.h"

void cmd_print_window(CommandContext& context, ArgReader&, ReplyHandle reply) {
  context.host.print_window(std::move(reply));
}
