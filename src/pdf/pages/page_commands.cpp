/*
 * Turns four page commands into edits on the engine. Each handler reads its arguments by key, then
 * passes args, the reply and a lambda to answer_on_engine; the lambda gets the Engine and returns
 * the edit's result. The handlers keep no state, and the dispatcher reaches them through the table
 * at the end.
 */
#include "pdf/pages/page_commands.h"

#include "commands/engine_command.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_order.h"

namespace {

void cmd_pdf_pages_rotate(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto degrees = args.required<int32_t>("degrees");
  // The lambda holds its own copies of the arguments, so it needs none of this handler's locals if
  // it runs after the return. The reply is moved away here and must not be used afterwards.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, pages = std::move(pages), degrees](Engine& engine) {
                     return rotate_pages(engine, doc, pages, degrees);
                   });
}

void cmd_pdf_pages_delete(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, pages = std::move(pages)](Engine& engine) { return delete_pages(engine, doc, pages); });
}

void cmd_pdf_pages_duplicate(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, pages = std::move(pages)](Engine& engine) {
    return duplicate_pages(engine, doc, pages);
  });
}

void cmd_pdf_pages_reorder(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto order = args.required<std::vector<uint32_t>>("order");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, order = std::move(order)](Engine& engine) { return reorder_pages(engine, doc, order); });
}

constexpr CommandRow kRows[] = {
    {"pdf_pages_rotate", CommandKind::async, cmd_pdf_pages_rotate},
    {"pdf_pages_delete", CommandKind::async, cmd_pdf_pages_delete},
    {"pdf_pages_duplicate", CommandKind::async, cmd_pdf_pages_duplicate},
    {"pdf_pages_reorder", CommandKind::async, cmd_pdf_pages_reorder},
};

}  // namespace

// The span points into kRows, which has static storage, so it stays valid for the whole run; its
// length follows the table when a row is added.
std::span<const CommandRow> page_commands() { return kRows; }
