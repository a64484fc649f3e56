/*
 * Turns the resize and crop page commands into engine jobs. Each handler reads its arguments in
 * the order it names them, moves them into a closure and passes that to answer_on_engine together
 * with the reply; resize_pages or crop_pages then does the work and gives the answer.
 * geometry_commands offers both handlers as table rows.
 */
#include "pdf/pages/geometry_commands.h"

#include "commands/engine_command.h"
#include "pdf/pages/page_boxes.h"

namespace {

void cmd_pdf_pages_resize(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto width = args.required<float>("width");
  auto height = args.required<float>("height");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, pages = std::move(pages), width, height](Engine& engine) {
                     return resize_pages(engine, doc, pages, width, height);
                   });
}

void cmd_pdf_pages_crop(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto margins_value = args.required<Json>("margins");
  Margins margins;
  // Margins are converted only while args.ok() holds. A conversion error is recorded in args under
  // "margins" and so reaches answer_on_engine; margins then keeps its default.
  if (args.ok()) {
    auto read = margins_from_json(margins_value);
    if (read) margins = *read;
    else args.fail("margins", read.error());
  }
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, pages = std::move(pages), margins](Engine& engine) {
                     return crop_pages(engine, doc, pages, margins);
                   });
}

}  // namespace

std::span<const CommandRow> geometry_commands() {
  static constexpr CommandRow kRows[] = {
      {"pdf_pages_resize", CommandKind::async, cmd_pdf_pages_resize},
      {"pdf_pages_crop", CommandKind::async, cmd_pdf_pages_crop},
  };
  return kRows;
}
