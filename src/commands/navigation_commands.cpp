/*
 * Three read-only queries of one shape: fetch the engine state, read the arguments, check once,
 * then queue the work. The reply travels with the work and is answered when the engine has run it.
 * They differ in the reader they call and in priority.
 */
#include "commands/navigation_commands.h"

#include "pdf/engine/engine_call.h"
#include "pdf/view/document_info.h"
#include "pdf/view/outline.h"
#include "pdf/view/page_links.h"

void cmd_pdf_info(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  if (!args.ok()) return args.reject(std::move(reply));
  // doc is captured by value because the work can run after this function and its locals are gone.
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc](Engine& engine) { return document_info(engine, doc); });
}

void cmd_pdf_outline(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc](Engine& engine) { return read_outline(engine, doc); });
}

// Links accompany the render of the page in view and run at the priority of
// visible renders, ahead of prefetching and background reads.
void cmd_pdf_links(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityVisible,
                    [doc, page](Engine& engine) -> Result<Json> {
                      // page_links gives the links themselves rather than JSON, so its error is
                      // passed on here and only a success is converted.
                      auto links = page_links(engine, doc, page);
                      if (!links) return fail(std::move(links.error()));
                      return page_links_json(*links);
                    });
}
