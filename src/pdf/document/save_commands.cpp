/*
 * Turns the two save requests into engine jobs: each handler reads its arguments where it is
 * called, then hands the work and the reply to answer_on_engine, whose job calls save_document.
 */
#include "pdf/document/save_commands.h"

#include "commands/engine_command.h"
#include "pdf/document/save_document.h"

namespace {

void cmd_pdf_save(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return save_document(engine, doc, std::nullopt); });
}

void cmd_pdf_save_as(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto path = args.required<std::string>("path");
  // The closure owns the path, since it may run after this handler has returned.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, path = std::move(path)](Engine& engine) {
    return save_document(engine, doc, path);
  });
}

constexpr CommandRow kRows[] = {
    {"pdf_save", CommandKind::async, cmd_pdf_save},
    {"pdf_save_as", CommandKind::async, cmd_pdf_save_as},
};

}  // namespace

std::span<const CommandRow> save_commands() { return kRows; }
