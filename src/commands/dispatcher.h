#pragma once
// The command dispatcher: one fixed table of command names, each bound to a
// body. Every front end (desktop shell, headless driver, tests) calls
// dispatch_command; it answers through the call's ReplyHandle.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/arg_reader.h"
#include "commands/context.h"
#include "commands/reply.h"
#include "lib/json.h"

enum class CommandKind {
  // Runs to completion on the calling thread (short locks, small files,
  // queuing work or starting threads).
  sync,
  // Must not block: it hands its work to the engine or the blocking pool and
  // replies when that work completes.
  async,
};

using CommandBody = void (*)(CommandContext& context, ArgReader& args, ReplyHandle reply);

struct CommandRow {
  std::string_view name;
  CommandKind kind;
  CommandBody body;
};

// Every command the program answers, in one table. Each subsystem lists its
// own rows beside its command bodies; the start-up wiring gathers them
// (src/startup/command_table.cpp).
std::span<const CommandRow> command_table();

// args is null when the call carried a raw-bytes payload; faults are the
// arguments that fail whenever they are read (parse_command_request). Returns false when
// the name is not in the table; the reply handle is then left unused with the
// caller, which rejects it with command_not_found_text. Otherwise the handle
// has been moved into the command, which answers it exactly once.
bool dispatch_command(CommandContext& context, std::string_view name, const Json* args,
                      ReplyHandle& reply, const ArgumentFaults* faults = nullptr);

// The text a front end answers for an unknown command.
std::string command_not_found_text(std::string_view name);
