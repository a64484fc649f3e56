/*
 * Turns the two page-inserting commands into engine jobs. The handlers only read arguments and
 * hand a closure with the reply to answer_on_engine; checks on the index, sizes and files are left
 * to insert_blank_page and insert_pages, whose result is the answer.
 */
#include "pdf/pages/insert_commands.h"

#include "commands/engine_command.h"
#include "pdf/pages/insert_pages.h"
#include "pdf/pages/text_list_arg.h"

namespace {

void cmd_pdf_pages_insert_blank(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto at = args.required<uint32_t>("at");
  auto width = args.required<float>("width");
  auto height = args.required<float>("height");
  // The capture is by value because the closure must not depend on this handler's locals.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [=](Engine& engine) { return insert_blank_page(engine, doc, at, width, height); });
}

void cmd_pdf_pages_insert_files(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto at = args.required<uint32_t>("at");
  auto paths = required_text_list(args, "paths");
  auto password = args.optional<std::string>("password");
  // One optional password serves every PDF in paths; insert_pages takes no password per file.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, at, paths = std::move(paths), password = std::move(password)](Engine& engine) {
                     return insert_pages(engine, doc, at, paths, password);
                   });
}

}  // namespace

std::span<const CommandRow> insert_commands() {
  static constexpr CommandRow kRows[] = {
      {"pdf_pages_insert_blank", CommandKind::async, cmd_pdf_pages_insert_blank},
      {"pdf_pages_insert_files", CommandKind::async, cmd_pdf_pages_insert_files},
  };
  return kRows;
}
