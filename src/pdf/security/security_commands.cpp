/*
 * Turns the two security commands into engine work. Each handler reads its arguments, then hands
 * answer_on_engine a closure that makes the actual call; the apply handler converts the raw
 * options in between. Both are published through one table.
 */
#include "pdf/security/security_commands.h"

#include "commands/engine_command.h"
#include "pdf/security/security.h"

namespace {

void cmd_pdf_security_info(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return security_info(engine, doc); });
}

void cmd_pdf_security_apply(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto raw = args.required<Json>("options");
  SecurityOptions options;
  // Converted only once both arguments were read; a bad option is recorded under "options", so its
  // reason travels with args.
  if (args.ok()) {
    auto read = read_security_options(raw);
    if (read) options = std::move(*read);
    else args.fail("options", read.error());
  }
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, options](Engine& engine) { return apply_security(engine, doc, options); });
}

constexpr CommandRow kRows[] = {
    {"pdf_security_info", CommandKind::async, cmd_pdf_security_info},
    {"pdf_security_apply", CommandKind::async, cmd_pdf_security_apply},
};

}  // namespace

std::span<const CommandRow> security_commands() { return kRows; }
