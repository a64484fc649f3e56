#include "pdf/pages/geometry_commands.h"

#include "lib/guarded.h"
#include "pdf/engine/engine_call.h"
#include "pdf/pages/page_boxes.h"

void cmd_pdf_pages_resize(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto width = args.required<float>("width");
  auto height = args.required<float>("height");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, pages = std::move(pages), width, height](Engine& engine) {
                      return guarded([&] { return resize_pages(engine, doc, pages, width, height); });
                    });
}

void cmd_pdf_pages_crop(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto margins_value = args.required<Json>("margins");
  Margins margins;
  if (args.ok()) {
    auto read = margins_from_json(margins_value);
    if (read) margins = *read;
    else args.fail("margins", read.error());
  }
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, pages = std::move(pages), margins](Engine& engine) {
                      return guarded([&] { return crop_pages(engine, doc, pages, margins); });
                    });
}

std::span<const CommandRow> geometry_commands() {
  static constexpr CommandRow kRows[] = {
      {"pdf_pages_resize", CommandKind::async, cmd_pdf_pages_resize},
      {"pdf_pages_crop", CommandKind::async, cmd_pdf_pages_crop},
  };
  return kRows;
}
