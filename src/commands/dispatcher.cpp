/*
 * Finds a command by its exact name, runs its body with an ArgReader made for this one call, and
 * tells the caller whether the name was known.
 */
#include "commands/dispatcher.h"

#include <exception>

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool dispatch_command(CommandContext& context, std::string_view name, const Json* args,
                      ReplyHandle& reply, const ArgumentFaults* faults) {
  const CommandRow* row = nullptr;
  for (const CommandRow& candidate : command_table()) {
    if (candidate.name.size() == name.size() && candidate.name == name) {
      row = &candidate;
      break;
    }
  }
  if (!row) return false;

  // The reader ends with this function, so work a body leaves for later must carry its own copies
  // of the arguments.
  ArgReader reader(name, args, context, faults);
  try {
    row->body(context, reader, std::move(reply));
  } catch (const std::exception& error) {
    // No exception may end the process; an unanswered call is answered here.
    if (!reply.replied()) reply.error(error_with_message("INTERNAL", error.what()));
  } catch (...) {
    if (!reply.replied()) reply.error(command_error("INTERNAL"));
  }
  return true;
}
