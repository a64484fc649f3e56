/*
 * Answers two asynchronous commands about the text of one page, one with its segments and their
 * rectangles, the other with a single string. Each handler reads doc and page first, then hands
 * answer_on_engine a lambda that holds both by value and gets the text through page_text; an error
 * from there becomes the command's result.
 */
#include "pdf/text/text_commands.h"

#include "commands/engine_command.h"
#include "pdf/text/page_text.h"
#include "pdf/text/text_segments.h"

namespace {

void cmd_pdf_page_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  answer_on_engine(args, std::move(reply), kPriorityVisible, [doc, page](Engine& engine) -> Result<Json> {
    auto text = page_text(engine, doc, page);
    if (!text) return fail(std::move(text.error()));
    return page_segments_json(page, page_text_segments(**text));
  });
}

void cmd_pdf_page_plain_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, page](Engine& engine) -> Result<Json> {
    auto text = page_text(engine, doc, page);
    if (!text) return fail(std::move(text.error()));
    return Json(page_plain_text(**text));
  });
}

constexpr CommandRow kRows[] = {
    {"pdf_page_text", CommandKind::async, cmd_pdf_page_text},
    {"pdf_page_plain_text", CommandKind::async, cmd_pdf_page_plain_text},
};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run.
std::span<const CommandRow> text_commands() { return kRows; }
