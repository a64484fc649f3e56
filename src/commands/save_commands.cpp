/*
 * Both commands end in save_document and differ only in the path they give it: std::nullopt for
 * the plain save, the caller's path for the other.
 */
#include "commands/save_commands.h"

#include "lib/guarded.h"
#include "pdf/document/save_document.h"
#include "pdf/engine/engine_call.h"

void cmd_pdf_save(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand, [doc](Engine& engine) {
    return guarded([&] { return save_document(engine, doc, std::nullopt); });
  });
}

void cmd_pdf_save_as(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto path = args.required<std::string>("path");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, path = std::move(path)](Engine& engine) mutable {
                      // The path is moved out of the closure, which is why the lambda is mutable.
                      // The work can therefore run only once; a second run would pass a moved-from
                      // path.
                      return guarded([&] { return save_document(engine, doc, std::move(path)); });
                    });
}
