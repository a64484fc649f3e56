/*
 * Turns the two history commands into one engine job that differs only in its direction. The job
 * takes the step and answers with the document's resulting state.
 */
#include "pdf/history/history_commands.h"

#include "commands/engine_command.h"
#include "pdf/document/documents.h"
#include "pdf/history/undo_redo.h"

namespace {

void step_history(ArgReader& args, ReplyHandle reply, HistoryDirection direction) {
  auto doc = args.required<DocumentId>("doc");
  // doc and direction are captured by value because the job may run after this function has
  // returned.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, direction](Engine& engine) -> Result<Json> {
    // Only an error fails the command. A false result, meaning nothing to undo or redo, still
    // answers the unchanged state.
    if (auto stepped = undo_redo(engine, doc, direction); !stepped) return fail(std::move(stepped.error()));
    return document_state(engine, doc);
  });
}

void cmd_pdf_undo(CommandContext&, ArgReader& args, ReplyHandle reply) {
  step_history(args, std::move(reply), HistoryDirection::undo);
}

void cmd_pdf_redo(CommandContext&, ArgReader& args, ReplyHandle reply) {
  step_history(args, std::move(reply), HistoryDirection::redo);
}

constexpr CommandRow kRows[] = {
    {"pdf_undo", CommandKind::async, cmd_pdf_undo},
    {"pdf_redo", CommandKind::async, cmd_pdf_redo},
};

}  // namespace

std::span<const CommandRow> history_commands() { return kRows; }
