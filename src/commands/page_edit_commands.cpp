/*
 * Four page edits share one path: read the arguments, check once, and move them into work queued
 * for the engine. Page numbers are not checked here beyond their type, so ranges and repeats are
 * left to the edit functions. The order of the reads decides which error is reported: if doc and
 * pages are both missing, the answer names doc.
 */
#include "commands/page_edit_commands.h"

#include "lib/guarded.h"
#include "pdf/engine/engine_call.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_order.h"

void cmd_pdf_pages_rotate(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  // Signed, so a turn of -90 can be read and reaches rotate_pages as -90.
  auto degrees = args.required<int32_t>("degrees");
  if (!args.ok()) return args.reject(std::move(reply));
  // The list is moved into the closure so that the work owns it; a reference to the local would
  // dangle once this function returns.
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, pages = std::move(pages), degrees](Engine& engine) {
                      return guarded([&] { return rotate_pages(engine, doc, pages, degrees); });
                    });
}

void cmd_pdf_pages_delete(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, pages = std::move(pages)](Engine& engine) {
                      // The inner lambda may capture by reference because guarded runs it at once,
                      // while the closure that holds pages is still alive.
                      return guarded([&] { return delete_pages(engine, doc, pages); });
                    });
}

void cmd_pdf_pages_duplicate(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, pages = std::move(pages)](Engine& engine) {
                      return guarded([&] { return duplicate_pages(engine, doc, pages); });
                    });
}

void cmd_pdf_pages_reorder(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto order = args.required<std::vector<uint32_t>>("order");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, order = std::move(order)](Engine& engine) {
                      return guarded([&] { return reorder_pages(engine, doc, order); });
                    });
}
