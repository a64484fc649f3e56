/*
 * Reads the arguments of the report and the removal of hidden information and passes the calls to
 * answer_on_engine.
 */
#include "pdf/redact/sanitize_commands.h"

#include "commands/engine_command.h"
#include "pdf/redact/sanitize.h"

namespace {

void cmd_pdf_redact_hidden_info(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return hidden_info_report(engine, doc); });
}

void cmd_pdf_redact_sanitize(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto raw = args.required<Json>("options");
  SanitizeOptions options;
  // The options are interpreted only when both arguments were read. An error is recorded in args,
  // which answer_on_engine receives with the reply, and options then keeps its defaults.
  if (args.ok()) {
    auto read = read_sanitize_options(raw);
    if (read) options = *read;
    else args.fail("options", read.error());
  }
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, options](Engine& engine) { return sanitize_document(engine, doc, options); });
}

// Both rows are async because their handlers leave the answer to answer_on_engine.
constexpr CommandRow kRows[] = {
    {"pdf_redact_hidden_info", CommandKind::async, cmd_pdf_redact_hidden_info},
    {"pdf_redact_sanitize", CommandKind::async, cmd_pdf_redact_sanitize},
};

}  // namespace

std::span<const CommandRow> sanitize_commands() { return kRows; }
