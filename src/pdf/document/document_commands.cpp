/*
 * Handles the commands that open, close and query a PDF document. Each handler reads its arguments
 * and passes the reply on to the code that will answer it later, on the engine. Opening takes one
 * step more: the file is read on a blocking thread first, so that slow disk access does not hold
 * up the engine, and only the bytes go on to open_document.
 */
#include "pdf/document/document_commands.h"

#include "commands/engine_command.h"
#include "files/pdf_file.h"
#include "pdf/document/documents.h"

namespace {

// The file is read on the blocking pool, then opened on the engine.
void cmd_pdf_open(CommandContext& context, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto path = args.required<std::string>("path");
  auto password = args.optional<std::string>("password");
  // The arguments are checked together after the last one is read, and before any of them is used.
  if (!args.ok()) return args.reject(std::move(reply));

  // The reply is moved along with the work, so whichever step ends the command answers it; the
  // lambda is mutable because it moves its captures on.
  context.runtime.spawn_blocking([engine, path = std::move(path), password = std::move(password),
                                  reply = std::move(reply)]() mutable {
    // A starting value only; both the read and the catch below replace it.
    Result<SharedBytes> bytes = fail(command_error("READ_FAILED"));
    try {
      bytes = read_pdf_file(path);
    } catch (const std::exception& error) {  // such as running out of memory
      // Turning the exception into a result here lets the caller still get an answer.
      bytes = fail(error_with_message("READ_FAILED", error.what()));
    }
    if (!bytes) return reply.error(std::move(bytes.error()));
    // What an earlier save of this file, killed while writing, left beside it.
    remove_leftover_temporaries(path);
    // The name must be taken now, because path is moved into the engine task below.
    std::string name = document_display_name(path);
    reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                      [bytes = std::move(*bytes), path = std::move(path), name = std::move(name),
                       password = std::move(password)](Engine& engine) mutable {
                        return open_document(engine, std::move(bytes), std::move(path), std::move(name),
                                             std::move(password));
                      });
  });
}

void cmd_pdf_close(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) -> Result<Json> { return close_document(engine, doc); });
}

void cmd_pdf_state(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  // Only the document's id is captured; the document itself is looked up once the task runs on the
  // engine.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return document_state(engine, doc); });
}

constexpr CommandRow kRows[] = {
    {"pdf_open", CommandKind::async, cmd_pdf_open},
    {"pdf_close", CommandKind::async, cmd_pdf_close},
    {"pdf_state", CommandKind::async, cmd_pdf_state},
};

}  // namespace

// The table has static lifetime, so the returned span stays valid for the whole run.
std::span<const CommandRow> document_commands() { return kRows; }
