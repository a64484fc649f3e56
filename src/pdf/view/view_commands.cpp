/*
 * Binds three viewer commands to the functions that read document properties, outline and links.
 * Each handler takes its arguments from the reader first, then passes answer_on_engine the reply
 * handle, a priority and a function to run with the engine. Those functions capture the ids by
 * value, so they hold no reference to the handler's locals.
 */
#include "pdf/view/view_commands.h"

#include "commands/engine_command.h"
#include "pdf/view/document_info.h"
#include "pdf/view/outline.h"
#include "pdf/view/page_links.h"

namespace {

void cmd_pdf_info(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return document_info(engine, doc); });
}

void cmd_pdf_outline(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return read_outline(engine, doc); });
}

// Links accompany the render of the page in view and run at the priority of
// visible renders, ahead of prefetching and background reads.
void cmd_pdf_links(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  // The return type is spelled out because the error and the JSON are returned as different types,
  // which a lambda cannot deduce.
  answer_on_engine(args, std::move(reply), kPriorityVisible, [doc, page](Engine& engine) -> Result<Json> {
    auto links = page_links(engine, doc, page);
    if (!links) return fail(std::move(links.error()));
    return page_links_json(*links);
  });
}

constexpr CommandRow kRows[] = {
    {"pdf_info", CommandKind::async, cmd_pdf_info},
    {"pdf_outline", CommandKind::async, cmd_pdf_outline},
    {"pdf_links", CommandKind::async, cmd_pdf_links},
};

}  // namespace

// The rows have static storage, so the returned span stays valid for the whole run.
std::span<const CommandRow> view_commands() { return kRows; }
