/*
 * Hands the queued paths to the caller and empties the queue, as a single synchronous command.
 */
#include "files/opened_files_commands.h"

#include "files/opened_files.h"

namespace {

void cmd_opened_files_take(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto queue = args.state<OpenedFilesQueue>("state");
  if (!args.ok()) return args.reject(std::move(reply));
  // Comes after the check because take() empties the queue: a rejected call loses no paths.
  reply.ok(queue->take());
}

constexpr CommandRow kRows[] = {
    {"opened_files_take", CommandKind::sync, cmd_opened_files_take},
};

}  // namespace

std::span<const CommandRow> opened_files_commands() { return kRows; }
