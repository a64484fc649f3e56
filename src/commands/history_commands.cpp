/*
 * Undo and redo share one body and differ only in the direction given to undo_redo.
 */
#include "commands/history_commands.h"

#include "lib/guarded.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/history/undo_redo.h"

namespace {

void step_history(ArgReader& args, ReplyHandle reply, HistoryDirection direction) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  // One check covers both reads; a missing engine state is reported ahead of a bad doc because it
  // is read first.
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, direction](Engine& engine) -> Result<Json> {
                      // A failed step is answered with its own error, and the document state is
                      // then not read.
                      if (auto stepped = undo_redo(engine, doc, direction); !stepped)
                        return fail(std::move(stepped.error()));
                      return document_state(engine, doc);
                    });
}

}  // namespace

void cmd_pdf_undo(CommandContext&, ArgReader& args, ReplyHandle reply) {
  step_history(args, std::move(reply), HistoryDirection::undo);
}

void cmd_pdf_redo(CommandContext&, ArgReader& args, ReplyHandle reply) {
  step_history(args, std::move(reply), HistoryDirection::redo);
}
