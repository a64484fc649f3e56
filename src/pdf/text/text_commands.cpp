#include "pdf/text/text_commands.h"

#include "pdf/engine/engine_call.h"
#include "pdf/text/page_text.h"
#include "pdf/text/text_segments.h"

void cmd_pdf_page_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityVisible, [doc, page](Engine& engine) -> Result<Json> {
    auto text = page_text(engine, doc, page);
    if (!text) return fail(std::move(text.error()));
    return page_segments_json(page, page_text_segments(**text));
  });
}

void cmd_pdf_page_plain_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand, [doc, page](Engine& engine) -> Result<Json> {
    auto text = page_text(engine, doc, page);
    if (!text) return fail(std::move(text.error()));
    return Json(page_plain_text(**text));
  });
}
